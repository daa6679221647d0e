// The Qt application of a program with widgets, installed as the canvas's
// application factory before the program starts, speaking Russian and
// hearing of the desktop's openers as they end.
#include "platform/gui/QtSupport_p.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include "platform/gui/Controls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ShellAPI.h"

namespace {
// Words of Qt's standard dialogs that its Russian catalogue lacks: the file
// dialog's type column asks for them under a context the catalogue does not
// know.
class TMissingWordsTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* Context, const char* Source, const char* Disambiguation,
                      int N) const override {
        Q_UNUSED(Disambiguation);
        Q_UNUSED(N);
        if (qstrcmp(Context, "QAbstractFileIconProvider") != 0) return {};
        static const struct {
            const char* Source;
            const char* Russian;
        } words[] = {{"Folder", "Папка"},   {"File Folder", "Папка"}, {"Drive", "Диск"},
                     {"Shortcut", "Ярлык"}, {"Alias", "Ярлык"},       {"Unknown", "Неизвестно"},
                     {"File", "Файл"},      {"%1 File", "Файл %1"}};
        for (const auto& w : words)
            if (qstrcmp(Source, w.Source) == 0) return QString::fromUtf8(w.Russian);
        return {};
    }
};

void MakeWidgetApplication(int& Argc, char** Argv) {
    auto* app = new QApplication(Argc, Argv);
    // The program speaks Russian whatever the locale, and so do Qt's own
    // standard buttons and dialogs; without the translations they stay
    // English. The dialogs' words are in qtbase_ru, which qt_ru only names.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_ru", "qt_ru"}) {
        auto* translator = new QTranslator(app);
        if (translator->load(QString::fromLatin1(catalogue), folder))
            QApplication::installTranslator(translator);
        else
            delete translator;
    }
    // Installed last, asked first; it answers only what the catalogues lack.
    QApplication::installTranslator(new TMissingWordsTranslator(app));
    // An opener ends on a thread of its own, however late; what became of
    // it is told here, on the GUI thread, whatever window or loop runs.
    if (ShellOpenWakeupFd() >= 0) {
        auto* openers = new QSocketNotifier(ShellOpenWakeupFd(), QSocketNotifier::Read, app);
        QObject::connect(openers, &QSocketNotifier::activated,
                         [] { CallAtEventBoundary(nullptr, DeliverShellOpenOutcomes); });
    }
}

// Before main: the canvas may create the application first (measuring text)
// and must then create one that widgets can live in.
[[maybe_unused]] const bool gFactoryInstalled = (SetQtApplicationFactory(&MakeWidgetApplication), true);
} // namespace

void EnsureQtApplication() {
    EnsureGuiApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Exception("The Qt application was created without widget support");
}
