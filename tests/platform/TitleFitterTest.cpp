// Small windows never cut their titles: the program's dialogs and tool windows, shown with the
// fitter installed on the application, are at least as wide as their caption needs; the main
// window and message boxes are left alone.

#include "platform/ui/TitleFitter.h"
#include "subscribers/ui/RereadSubscrDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QMainWindow>
#include <QTest>

class TitleFitterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smallWindowsTakeTheirTitlesWidth();
};

void TitleFitterTest::smallWindowsTakeTheirTitlesWidth()
{
    TitleFitter fitter;
    qApp->installEventFilter(&fitter);

    // The prompt of a range re-read: a long title over two small boxes.
    RereadSubscrDialog reread;
    QVERIFY(reread.sizeHint().width() < TitleFitter::titleWidth(&reread));
    reread.show();
    QVERIFY(reread.width() >= TitleFitter::titleWidth(&reread));
    QVERIFY(reread.minimumWidth() >= TitleFitter::titleWidth(&reread));
    reread.hide();

    // A tool window and an input box.
    QWidget tool(nullptr, Qt::Tool);
    tool.setWindowTitle(QStringLiteral("Данные не записаны на модулях станции"));
    tool.resize(120, 80);
    tool.show();
    QVERIFY(tool.width() >= TitleFitter::titleWidth(&tool));
    QInputDialog input;
    input.setWindowTitle(QStringLiteral("Создание нового пользователя"));
    input.show();
    QVERIFY(input.width() >= TitleFitter::titleWidth(&input));

    // A main window keeps the size it is given.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Vexa Orsen, очень длинный заголовок главного окна программы"));
    main.resize(200, 100);
    main.show();
    QCOMPARE(main.width(), 200);
    qApp->removeEventFilter(&fitter);
}

QTEST_MAIN(TitleFitterTest)
#include "TitleFitterTest.moc"
