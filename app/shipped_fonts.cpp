// The fonts the window is laid out for, carried inside the program where the
// system has none of them (Windows): Liberation Sans, whose widths the labels
// and boxes are measured in, and IPAGothic for the Japanese conversion
// messages. They are added to the application's fonts as soon as the
// application exists, before any window asks for them; a startup function
// rather than a call in main, so that every test program gets them too.

#include <QCoreApplication>
#include <QFontDatabase>
#include <QString>

namespace {

void AddShippedFonts() {
  for (const char* file : {":/velmora/fonts/LiberationSans-Regular.ttf", ":/velmora/fonts/LiberationSans-Bold.ttf",
                           ":/velmora/fonts/ipag.ttf"})
    QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(AddShippedFonts)
