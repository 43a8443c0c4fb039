/*
 * Keeps one process-wide table of MTX and LBR8 service names, built at construction and again on
 * each translationChanged signal. Each rebuild emits rebuilt when it finishes.
 */
#include "ServiceNames.h"

#include "SubscribersStrings.h"

ServiceNames &ServiceNames::instance()
{
    // Created once and never deleted, so the object and its signal connection last as long as the
    // process.
    static ServiceNames *names = new ServiceNames;
    return *names;
}

ServiceNames::ServiceNames()
{
    registerStrings();
    rebuild();
    connect(&StringRegistry::instance(), &StringRegistry::translationChanged, this, &ServiceNames::rebuild);
}

void ServiceNames::registerStrings()
{
    auto &reg = StringRegistry::instance();
    reg.registerKeys(subscribersText::kMtxServiceNames, std::size(subscribersText::kMtxServiceNames));
    reg.registerKeys(subscribersText::kLbr8ServiceNames, std::size(subscribersText::kLbr8ServiceNames));
}

void ServiceNames::rebuild()
{
    static_assert(std::size(subscribersText::kMtxServiceNames) == kMtxCount);
    static_assert(std::size(subscribersText::kLbr8ServiceNames) == kLbr8Count);
    mtx_.clear();
    for (const StringKey &k : subscribersText::kMtxServiceNames)
        mtx_ << S(k).left(kMtxWidth);
    lbr8_.clear();
    for (const StringKey &k : subscribersText::kLbr8ServiceNames)
        lbr8_ << S(k).left(kLbr8Width);
    Q_EMIT rebuilt();
}
