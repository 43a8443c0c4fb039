#pragma once

#include <QObject>
#include <QStringList>

// The fixed-width tables of service names that the service grids show: the twenty names of an MTX
// module's services (at most 35 characters each) and the twelve of an LBR8 module's (at most 30).
// Built from the string registry and built again whenever a language file replaces its texts, so
// that the grids never show a stale or over-long name. One per process.
class ServiceNames : public QObject {
    Q_OBJECT
public:
    static constexpr int kMtxCount = 20;
    static constexpr int kMtxWidth = 35;
    static constexpr int kLbr8Count = 12;
    static constexpr int kLbr8Width = 30;

    static ServiceNames &instance();
    // Registers the two key families (Ucosn, Kcosn) with the string registry.
    static void registerStrings();

    // Name of row h (1-based) of an MTX or LBR8 service grid; empty outside the table.
    const QStringList &mtx() const { return mtx_; }
    const QStringList &lbr8() const { return lbr8_; }

public Q_SLOTS:
    void rebuild();

Q_SIGNALS:
    void rebuilt();

private:
    ServiceNames();
    QStringList mtx_;
    QStringList lbr8_;
};
