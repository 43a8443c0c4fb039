// zelvar-sim: a simulated exchange for the workstation's tests, the demo and training. It plays
// the control servers of an exchange description over UDP and takes its orders over a control
// interface (README.md).

#include "ControlServer.h"
#include "Exchange.h"
#include "ExchangeDescription.h"
#include "SimServer.h"
#include "StopSignals.h"
#include "platform/BuildInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvar-sim"));
    QCoreApplication::setApplicationVersion(BuildInfo::version());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated exchange: control servers and modules over UDP."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Only --exchange lacks a default; without the others the control port is 0 and the servers
    // bind to 127.0.0.1.
    const QCommandLineOption exchangeOption(QStringLiteral("exchange"), QStringLiteral("Exchange description (JSON)."),
                                            QStringLiteral("file"));
    const QCommandLineOption controlOption(QStringLiteral("control-port"),
                                           QStringLiteral("TCP port of the control interface on 127.0.0.1 (0: any)."),
                                           QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Address of the servers' sockets."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption stdinOption(QStringLiteral("exit-on-stdin-eof"),
                                         QStringLiteral("End when standard input closes."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Write every datagram to standard error."));
    parser.addOptions({exchangeOption, controlOption, bindOption, stdinOption, verboseOption});
    // process() prints and exits by itself on --help, --version or an unknown option.
    parser.process(app);

    // Exit code 2 marks a problem with the input: a missing option, an unreadable or invalid
    // description, a bad port or address, or a description that fails to build. Exit code 1 marks
    // servers or a control listener that could not start.
    if (!parser.isSet(exchangeOption)) {
        std::fprintf(stderr, "zelvar-sim: --exchange FILE is required\n");
        return 2;
    }
    QFile file(parser.value(exchangeOption));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zelvar-sim: cannot read %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return 2;
    }
    QString error;
    const auto description = sim::ExchangeDescription::parse(file.readAll(), &error);
    if (!description) {
        std::fprintf(stderr, "zelvar-sim: %s: %s\n", qPrintable(file.fileName()), qPrintable(error));
        return 2;
    }
    bool portOk = false;
    // toUInt fails on signs and non-digits, so a negative or non-numeric port clears portOk. The
    // range check keeps the later quint16 cast exact: 70000 is refused rather than wrapping to
    // 4464.
    const uint controlPort = parser.value(controlOption).toUInt(&portOk);
    QHostAddress bind;
    if (!portOk || controlPort > 65535 || !bind.setAddress(parser.value(bindOption))) {
        std::fprintf(stderr, "zelvar-sim: bad --control-port or --bind\n");
        return 2;
    }

    // Made before anything else, so the handlers are already in place. A signal arriving before
    // exec waits in the socket pair and is acted on once the loop runs, because the connect below
    // comes before exec.
    sim::StopSignals stop(parser.isSet(stdinOption));
    sim::Exchange exchange(*description, bind, parser.isSet(verboseOption));
    if (!exchange.build(&error)) {
        std::fprintf(stderr, "zelvar-sim: %s: %s\n", qPrintable(file.fileName()), qPrintable(error));
        return 2;
    }
    if (!exchange.start(&error)) {
        std::fprintf(stderr, "zelvar-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Holds the exchange by reference; the exchange is declared first, so it outlives the control
    // server.
    sim::ControlServer control(exchange);
    if (!control.listen(quint16(controlPort), &error)) {
        std::fprintf(stderr, "zelvar-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Both sources end the loop the same way. The locals are then destroyed in reverse order,
    // StopSignals last, which restores default signal handling.
    QObject::connect(&stop, &sim::StopSignals::stopRequested, &app, &QCoreApplication::quit);
    QObject::connect(&exchange, &sim::Exchange::quitRequested, &app, &QCoreApplication::quit);

    // Reports the servers' ports and the control port, then "ready", flushed so that a process
    // reading a pipe sees the whole report before the loop starts.
    for (const sim::SimServer *s : exchange.servers())
        std::printf("server %d sys-port %u\n", s->index(), unsigned(s->sysPort()));
    std::printf("control-port %u\nready\n", unsigned(control.port()));
    std::fflush(stdout);
    return app.exec();
}
