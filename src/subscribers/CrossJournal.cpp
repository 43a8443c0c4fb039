#include "CrossJournal.h"

#include "DirectoryNumber.h"
#include "app/TModulesCollectionItem.h"
#include "app/TSubscrCollectionItem.h"

void CrossJournal::AddCross(const TModulesCollectionItem &module, const QDateTime &when, const QString &comment,
                            const TSubscrCollectionItem &line1, const TSubscrCollectionItem &line2)
{
    CrossRecord r;
    r.moduleName = module.name.left(kModuleNameLength);
    r.date = when;
    r.comment = comment.left(kCommentLength);
    r.LNA1 = quint16(line1.lineNumber);
    r.SNN1 = DirectoryNumber::text(module, line1).left(DirectoryNumber::kMaxLength);
    r.LNA2 = quint16(line2.lineNumber);
    r.SNN2 = DirectoryNumber::text(module, line2).left(DirectoryNumber::kMaxLength);
    pending_.push_back(std::move(r));
    Q_EMIT pendingChanged();
}
