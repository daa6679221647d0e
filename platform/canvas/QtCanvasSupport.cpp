// Conversions between the canvas's types and Qt Gui's, and the creation of
// the Qt application.
#include "platform/canvas/QtCanvasSupport.h"

#include <QColor>
#include <QFile>
#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas/Desktop.h"
#include "platform/rtl/FileNames.h"

namespace {
TQtApplicationFactory gFactory = nullptr;

// What the toolkit said while it started, passed on once it has.
struct TStartMessage {
    QtMsgType Type;
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Message;
};
std::vector<TStartMessage> gStartMessages;

void HoldStartMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Type != QtFatalMsg) {
        gStartMessages.push_back(
            {Type, Context.file, Context.line, Context.function, Context.category, Message});
        return;
    }
    // No platform started: the process cannot go on, and the toolkit's
    // words would not tell the user what to do. The line carries the
    // program's name as its windows write it, whatever the file's name.
    const std::string text = "Luvora: " + AnsiToUtf8(DesktopProblemOfToolkit()) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(kNoDesktopExitCode);
}
} // namespace

QColor QtColor(TColor Color) {
    TColor rgb = ColorToRGB(Color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQtColor(const QColor& Color) {
    return RGB(Color.red(), Color.green(), Color.blue());
}

QFont QtFont(const TFont* Font) {
    EnsureGuiApplication();
    QFont font(QtString(Font->Name()));
    font.setPixelSize(Font->PixelSize());
    font.setBold(Font->Style() & fsBold);
    font.setItalic(Font->Style() & fsItalic);
    font.setUnderline(Font->Style() & fsUnderline);
    font.setStrikeOut(Font->Style() & fsStrikeOut);
    font.setKerning(false);
    // A width of its own: the face stretched to that average width.
    if (Font->Width() > 0) {
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0)
            font.setStretch(std::clamp(int(std::lround(100.0 * Font->Width() / natural)), 1, 4000));
    }
    return font;
}

QString QtString(const AnsiString& Text) {
    WideString wide = AnsiToWide(Text);
    return QString::fromUtf16(wide.data(), qsizetype(wide.size()));
}

AnsiString FromQtString(const QString& Text) {
    return WideToAnsi(
        std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()), std::size_t(Text.size())));
}

QString QtFileName(const AnsiString& Name) {
    return QFile::decodeName(QByteArray::fromStdString(SystemFileName(Name)));
}

bool FromQtFileName(const QString& Name, AnsiString& Result) {
    return TryProgramFileName(QFile::encodeName(Name).toStdString(), Result);
}

void SetQtApplicationFactory(TQtApplicationFactory Factory) {
    gFactory = Factory;
}

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // Qt keeps references to both for the application's lifetime.
    static int argc = 1;
    static char name[] = "luvora";
    static char* argv[] = {name, nullptr};
    // Windows go where the desktop is, never offscreen unless asked for
    // (QT_QPA_PLATFORM): where no platform starts, the toolkit would abort
    // after lines of its own; the user is told why instead.
    gStartMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    if (gFactory)
        gFactory(argc, argv);
    else
        new QGuiApplication(argc, argv);
    qInstallMessageHandler(previous);
    for (const TStartMessage& m : gStartMessages)
        qt_message_output(m.Type, QMessageLogContext(m.File, m.Line, m.Function, m.Category), m.Message);
    gStartMessages.clear();
    // The program ends when its main form closes, not with its last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Qt takes the user's locale for the C library as well; the program's
    // numbers follow its format settings, and the library's conversions
    // (strtod, printf) stay those of the C locale they are written for.
    std::setlocale(LC_NUMERIC, "C");
}
