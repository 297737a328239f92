#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

// Source of the current local date and time; replaced in tests.
class iRelogio {
public:
    virtual ~iRelogio() = default;
    virtual QDateTime Agora() const = 0;
};

class TRelogioSistema final : public iRelogio {
public:
    QDateTime Agora() const override { return QDateTime::currentDateTime(); }
};

// The few process-wide facts that helpers need (where the executable lives,
// what time it is). One replaceable place, so tests can point them elsewhere.
class TContextoAplicacao {
public:
    // Folder of the running executable, without a trailing separator.
    static QString PastaExecutavel();
    // An empty value returns to the real folder of the executable.
    static void DefinirPastaExecutavel(const QString& aPasta);

    static QDateTime Agora();
    // nullptr returns to the system clock.
    static void DefinirRelogio(std::shared_ptr<iRelogio> aRelogio);
};
