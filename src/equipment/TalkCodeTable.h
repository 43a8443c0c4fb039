#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The call-state codes of kit tracing (talkcodes.csv): what each state code of a statistics sample
// means. The file is the CSV text of the in-memory tables: a header line with the field names
// ("Index", "Code"), then one line per code, every value in double quotation marks and followed by
// a comma; Windows-1251, or UTF-8 with a byte-order mark. The site supplies it; the program only
// reads it. One per station, loaded at start; a code it lacks shows as "???".
class TalkCodeTable {
public:
    enum class LoadResult { Loaded, Missing, Unreadable, MissingColumns };
    // Replaces the table by the file's rows. Lines whose index is not a number are skipped and
    // counted (skippedLines()); a code given twice keeps its first text. MissingColumns: the header
    // lacks Index or Code and the table stays empty.
    LoadResult load(const QString &path);
    LoadResult parse(const QByteArray &bytes);

    // The text of a state code, "???" when the table lacks it.
    QString text(int code) const;
    bool contains(int code) const { return codes_.contains(code); }
    int size() const { return int(codes_.size()); }
    int skippedLines() const { return skipped_; }

    static constexpr int kMaxCodeLength = 100;

private:
    QHash<int, QString> codes_;
    int skipped_ = 0;
};
