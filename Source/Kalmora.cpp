// Program entry. Start-up grows with the runtime core; for now it opens the
// application object and exits cleanly so the build and the run script work.
#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalmora"));
    return 0;
}
