// Saves the whole screen of the display it runs on, window manager's frames included, to a PNG:
// screen_screenshot <file.png>. scripts/screenshots uses it for the picture of tarsel-demo
// --simulate with both of its windows; not a test and not part of the product.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: screen_screenshot <file.png>\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1;
    return screen->grabWindow(0).save(args.at(1)) ? 0 : 1;
}
