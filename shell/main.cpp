// Ostrana: the main program of the materials-testing laboratory.
#include "shell/app/TfrmMain.h"

#include "package/registry/Sys.h"
#include "package/ui/BaseForm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
        if (!window.Terminated())
            result = QApplication::exec();
        window.FormDestroy();
    }
    FreeSys();
    return result;
}
