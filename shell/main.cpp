// Ostrana: the main program of the materials-testing laboratory.
#include "shell/app/TfrmMain.h"

#include "package/files/Format.h"
#include "package/intf/DialogIntf.h"
#include "package/registry/IntfFactory.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"
#include "package/ui/BaseForm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <utility>

namespace {

// Messages of the shutdown that runs while the process ends through exit():
// the display may be gone, and a message box would run an event loop, in
// which Qt's platform plug-in calls exit() once more. Every message goes to
// standard error; a question is answered as Escape answers it.
class TExitDialogs : public virtual IDialog
{
public:
    void ShowMessage(const QString& text) override { Log("message", text); }
    void ShowMessageFmt(const QString& format, const QVariantList& args) override { Log("message", Format(format, args)); }
    void ShowInfo(const QString& text) override { Log("message", text); }
    void ShowError(const QString& text) override { Log("error", text); }
    void ShowError(const std::exception& error) override { Log("error", ExceptionMessage(error)); }
    void ShowErrorFmt(const QString& format, const QVariantList& args) override { Log("error", Format(format, args)); }
    void Warning(const QString& text) override { Log("warning", text); }
    bool Confirm(const QString& caption, const QString& text) override
    {
        Log("question (cancelled)", caption + QStringLiteral(": ") + text);
        return false;
    }
    bool Ask(const QString& caption, const QString& text) override
    {
        Log("question (no)", caption + QStringLiteral(": ") + text);
        return false;
    }
    bool InputBox(const QString& caption, const QString& prompt, QString&) override
    {
        Log("input (cancelled)", caption + QStringLiteral(": ") + prompt);
        return false;
    }

private:
    static void Log(const char* kind, const QString& text)
    {
        qWarning("Ostrana shutdown %s: %s", kind, qUtf8Printable(text));
    }
};

// The main window from the end of its start-up until its shutdown is over.
TfrmMain* g_mainWindow = nullptr;

// The process ends through exit() while the main window lives: Qt's X11
// platform plug-in calls exit() when the connection to the display breaks
// (the X server ended, the desktop session closed), and main() never
// returns. The machine is stopped and the settings saved before the static
// objects and Qt's global ones (the SQL connection list among them) are
// destroyed: a handler registered after the start-up runs before those
// registered during it. Nothing else is freed: exit() may come from inside a
// modal dialog whose object lives on a stack that never unwinds, and tearing
// down its parent window would free it; the system object is left to the
// ending process (its static holder does not free it).
void ShutDownOnExit()
{
    TfrmMain* window = std::exchange(g_mainWindow, nullptr);
    if (!window)
        return;
    TExitDialogs dialogs;
    TRegistration registration;
    try {
        sys().UnRegIntf(TIntfId::Of<IDialog>());
        registration = RegUser<IDialog>(sys(), &dialogs);
    } catch (const std::exception& e) {
        qWarning("Ostrana shutdown: %s", e.what());
    }
    window->StopOnExit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OstranaV7"));
    QApplication::setFont(TfrmBaseForm::HouseFont());
    // Qt's own dialogs (choosing a file, printing, the print preview) speak
    // the interface's language; without the file they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    int result = 0;
    {
        TfrmMain window;
        window.showMinimized();
        window.FormCreate();
        g_mainWindow = &window;
        std::atexit(ShutDownOnExit);
        if (!window.Terminated())
            result = QApplication::exec();
        // Cleared first: an exit() during the shutdown (a message box of a
        // failed step when the display goes) leaves what is not yet freed
        // to the ending process instead of freeing it under live windows.
        g_mainWindow = nullptr;
        window.FormDestroy();
    }
    FreeSys();
    return result;
}
