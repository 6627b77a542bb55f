// The report service: preparation (missing templates, dropped jobs),
// printing to a PDF printer, refusals, the preview's commands and the
// designer's save and save-as rules.
#include "tests/shell/report/ReportJobs.h"
#include "tests/support/RecordingDialog.h"

#include "package/registry/Sys.h"
#include "shell/report/ReportSource.h"
#include "shell/report/ReportTemplate.h"
#include "shell/report/TemplateFiles.h"
#include "shell/report/TemplateLimits.h"
#include "shell/report/TfrmPrintSettings.h"
#include "shell/report/TfrmReportDesigner.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class PrintSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The runner stands in for showing each modal dialog. It records the dialog's class name
        // in shown before answering, so tests check both which dialogs appeared and in what order.
        // While answer is empty, every dialog is rejected, and that is how the cancel paths run by
        // default.
        service.SetModalRunner([this](QDialog& d) {
            shown << d.metaObject()->className();
            return answer ? answer(d) : int(QDialog::Rejected);
        });
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Answers a print dialog with a PDF printer writing to file.
    static int PrintToPdf(QDialog& d, const QString& file)
    {
        // Any dialog other than a print dialog is rejected, so an unexpected dialog writes
        // nothing. Setting the PDF format and a file name on the dialog's own printer makes the
        // service print into that file.
        auto* print = qobject_cast<QPrintDialog*>(&d);
        if (!print)
            return QDialog::Rejected;
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(file);
        return QDialog::Accepted;
    }

    static int ChooseFile(QDialog& d, const QString& file)
    {
        // Selecting the file and accepting the dialog stands in for the user choosing it; any
        // other dialog type is rejected.
        auto* files = qobject_cast<QFileDialog*>(&d);
        if (!files)
            return QDialog::Rejected;
        files->selectFile(file);
        return QDialog::Accepted;
    }

    QTemporaryDir dir;
    fakes::RecordingDialog dialogs;
    // Declared after dialogs, so the recorder already exists when it is registered with sys() as
    // the IDialog for this test.
    TRegistration dialogReg = RegUser<IDialog>(sys(), &dialogs);
    TfrmPrintSettings service;
    QStringList shown;
    // The test bodies set answer before calling the service. Their lambdas capture the test's
    // locals by reference, so they are only valid while that test runs.
    std::function<int(QDialog&)> answer;
};

TEST_F(PrintSettings, EveryRequestCreatesAMissingTemplateAsAnEmptyOne)
{
    // There are three requests, each against its own missing file. Print is expected to answer
    // false because, with no answer set, its print dialog is rejected.
    const std::pair<const char*, std::function<void(TfrmPrintSettings&, std::shared_ptr<TPrintData>)>> requests[] = {
        {"Design", [](TfrmPrintSettings& s, std::shared_ptr<TPrintData> j) { s.Design(j); }},
        {"Preview", [](TfrmPrintSettings& s, std::shared_ptr<TPrintData> j) { s.Preview(j); }},
        {"Print", [](TfrmPrintSettings& s, std::shared_ptr<TPrintData> j) { EXPECT_FALSE(s.Print(j)); }},
    };
    for (const auto& [name, request] : requests) {
        auto job = std::make_shared<TPrintData>();
        job->ReportFile = Path(QString::fromUtf8(name) + ".fr3");
        request(service, job);
        ASSERT_TRUE(QFileInfo::exists(job->ReportFile)) << name;
        EXPECT_EQ(reportjobs::ReadFile(job->ReportFile), TReportTemplate::EmptyTemplateText()) << name;
    }
    // Each request shows exactly one dialog, in loop order: the designer for Design, the preview
    // dialog for Preview and the print dialog for Print.
    EXPECT_EQ(shown, QStringList({"TfrmReportDesigner", "QPrintPreviewDialog", "QPrintDialog"}));
}

TEST_F(PrintSettings, ATemplateInAMissingFolderIsAnErrorAndNothingIsMade)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("no-such-folder/T.fr3");
    // The missing folder makes Preview throw EFCreateError. The folder must not be created along
    // the way, and no dialog opens.
    EXPECT_THROW(service.Preview(job), EFCreateError);
    EXPECT_FALSE(QFileInfo::exists(Path("no-such-folder")));
    EXPECT_TRUE(shown.isEmpty());
}

// A template file is read only up to what a template can hold: a larger
// one is refused as too large, naming the file, and nothing is shown.
TEST_F(PrintSettings, ATemplateFileLargerThanATemplateCanBeIsRefusedUnread)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("huge.fr3");
    QFile file(job->ReportFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing grows the file to 64 times kMaxTemplateChars bytes without writing data, so the
    // file exceeds the limit cheaply. The message must begin with the file name in brackets
    // followed by 过大.
    ASSERT_TRUE(file.resize(qint64(TTemplateLimits::kMaxTemplateChars) * 64)); // a sparse file of 64 MiB
    file.close();
    try {
        service.Preview(job);
        ADD_FAILURE() << "a template of 64 MiB was read";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().startsWith("报表模板[" + job->ReportFile + "]过大")) << e.Message().toStdString();
    }
    EXPECT_TRUE(shown.isEmpty());
}

// The print dialog is the only dialog shown, Print answers true and the output begins with the PDF
// header.
TEST_F(PrintSettings, PrintWritesTheReportToAPdfPrinter)
{
    const auto job = reportjobs::TestReportJob(Path("T1.fr3"));
    reportjobs::WriteFile(job->ReportFile, reportjobs::TestReportTemplate());
    const QString pdf = Path("printed.pdf");
    answer = [&](QDialog& d) { return PrintToPdf(d, pdf); };
    EXPECT_TRUE(service.Print(job));
    EXPECT_EQ(shown, QStringList({"QPrintDialog"}));
    EXPECT_TRUE(reportjobs::ReadFile(pdf).startsWith("%PDF-"));
    if (const QString keep = reportjobs::KeepFolder(); !keep.isEmpty()) {
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(keep + "/printed.pdf");
        QFile::copy(pdf, keep + "/printed.pdf");
    }
}

TEST_F(PrintSettings, CancellingThePrintDialogPrintsNothingAndAnswersFalse)
{
    // No answer is set, so the print dialog is rejected and Print returns false.
    const auto job = reportjobs::TestReportJob(Path("T1.fr3"));
    reportjobs::WriteFile(job->ReportFile, reportjobs::TestReportTemplate());
    EXPECT_FALSE(service.Print(job));
    EXPECT_EQ(shown, QStringList({"QPrintDialog"}));
}

TEST_F(PrintSettings, PrintRefusesUnknownNamesBeforeAskingForAPrinter)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("T2.fr3");
    // The template names two values the job does not define. The message must list both, joined by
    // ", " in the order they appear in the template.
    reportjobs::WriteFile(job->ReportFile, R"T(<html><body><section><p>[主信息表."编码"] [试验员]</p></section></body></html>)T");
    answer = [&](QDialog& d) { return PrintToPdf(d, Path("never.pdf")); };
    try {
        service.Print(job);
        FAIL() << "printed";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().contains(job->ReportFile));
        EXPECT_TRUE(e.Message().contains(R"T(主信息表."编码", 试验员)T")) << e.Message().toStdString();
    }
    // Nothing was shown, so the names are checked before the print dialog is asked for.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("never.pdf")));
}

TEST_F(PrintSettings, AnUnparsableTemplateIsRefusedNamingFileAndPosition)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("bad.fr3");
    reportjobs::WriteFile(job->ReportFile, "<html><body><section>\n<p>[x</p></section></body></html>");
    for (int round = 0; round < 2; ++round) {
        try {
            // Round 0 uses Preview and round 1 uses Print. The void cast gives both arms of the
            // conditional the same type, since Print returns bool.
            round == 0 ? service.Preview(job) : void(service.Print(job));
            FAIL() << "accepted";
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.Message().contains(job->ReportFile + "]无法解析: 第2行第")) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PrintSettings, ThePreviewShowsThePagesAndPrintsAndExportsOnlyWhatIsComplete)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("T3.fr3");
    job->AddVariable("c", "试验员", QStringLiteral("张三"));
    // Only 试验员 is defined, so [审核员] stays unfilled and the report counts as incomplete.
    reportjobs::WriteFile(job->ReportFile, R"T(<html><body><section><p>[试验员] [审核员]</p></section></body></html>)T");
    int pages = 0;
    answer = [&](QDialog& d) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
        // A file dialog or print dialog reaching this answer would write the never files. The
        // checks at the end prove that neither one opens.
        if (qobject_cast<QFileDialog*>(&d))
            return ChooseFile(d, Path("never2.pdf"));
        if (!preview)
            return PrintToPdf(d, Path("never.pdf"));
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        // updatePreview lays out the pages, so pageCount reflects the report when it is read.
        widget->updatePreview();
        pages = widget->pageCount();
        QAction* exportPdf = preview->findChild<QAction*>("actExportPdf");
        EXPECT_NE(exportPdf, nullptr);
        if (exportPdf)
            exportPdf->trigger();
        // The print command is found by its visible text 打印, while export is found by the object
        // name actExportPdf.
        for (QAction* a : preview->findChildren<QAction*>()) {
            if (a->text() == "打印")
                a->trigger();
        }
        return int(QDialog::Rejected);
    };
    service.Preview(job);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(shown, QStringList({"QPrintPreviewDialog"})) << "no file or print dialog for an incomplete report";
    // Each of the two commands reports one error through IDialog that names 审核员, instead of
    // opening its dialog.
    ASSERT_EQ(dialogs.calls.size(), 2);
    EXPECT_TRUE(dialogs.calls[0].startsWith("error: ") && dialogs.calls[0].contains("审核员"));
    EXPECT_TRUE(dialogs.calls[1].startsWith("error: ") && dialogs.calls[1].contains("审核员"));
    EXPECT_FALSE(QFileInfo::exists(Path("never.pdf")));
    EXPECT_FALSE(QFileInfo::exists(Path("never2.pdf")));
}

TEST_F(PrintSettings, ThePreviewExportsAndPrintsACompleteReport)
{
    const auto job = reportjobs::TestReportJob(Path("T1.fr3"));
    reportjobs::WriteFile(job->ReportFile, reportjobs::TestReportTemplate());
    answer = [&](QDialog& d) {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d)) {
            // The preview must open at least three quarters of the screen's available width and
            // nine tenths of its height. It is then resized to 900x700 before the optional
            // screenshot.
            const QRect room = preview->screen()->availableGeometry();
            EXPECT_GE(preview->width(), room.width() * 3 / 4) << "a page large enough to read";
            EXPECT_GE(preview->height(), room.height() * 9 / 10);
            preview->resize(900, 700);
            preview->findChild<QPrintPreviewWidget*>()->updatePreview();
            if (const QString keep = reportjobs::KeepFolder(); !keep.isEmpty())
                preview->grab().save(keep + "/preview.png");
            preview->findChild<QAction*>("actExportPdf")->trigger();
            for (QAction* a : preview->findChildren<QAction*>()) {
                if (a->text() == "打印")
                    a->trigger();
            }
            return int(QDialog::Rejected);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            // For template T1.fr3 the proposed name is T1.pdf, in a folder other than the
            // template's.
            EXPECT_EQ(QFileInfo(files->selectedFiles().value(0)).fileName(), "T1.pdf") << "named after the template";
            EXPECT_NE(files->directory().absolutePath(), QFileInfo(job->ReportFile).absolutePath())
                << "offered outside the program's template folder";
            return ChooseFile(d, Path("exported.pdf"));
        }
        return PrintToPdf(d, Path("from-preview.pdf"));
    };
    service.Preview(job);
    // The export opens the file dialog and the print command opens the print dialog, both after
    // the preview. No error is recorded.
    EXPECT_EQ(shown, QStringList({"QPrintPreviewDialog", "QFileDialog", "QPrintDialog"}));
    EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.calls.join("\n").toStdString();
    EXPECT_TRUE(reportjobs::ReadFile(Path("exported.pdf")).startsWith("%PDF-"));
    EXPECT_TRUE(reportjobs::ReadFile(Path("from-preview.pdf")).startsWith("%PDF-"));
}

// A PDF is proposed in the user's documents under the name the job gives
// (test and group), so the reports of two groups do not share one name.
TEST_F(PrintSettings, APdfIsProposedUnderTheJobsDocumentName)
{
    const auto job = reportjobs::TestReportJob(Path("KELT01.fr3"));
    reportjobs::WriteFile(job->ReportFile, reportjobs::TestReportTemplate());
    // With DocumentName set, the proposal follows it rather than the template name. For example,
    // KELT01.fr3 with KELT01-0001 gives KELT01-0001.pdf, and the printer's docName is also
    // KELT01-0001.
    job->DocumentName = "KELT01-0001";
    QString proposed, folder, docName;
    answer = [&](QDialog& d) {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d)) {
            docName = preview->printer()->docName();
            preview->findChild<QAction*>("actExportPdf")->trigger();
            return int(QDialog::Rejected);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            proposed = QFileInfo(files->selectedFiles().value(0)).fileName();
            folder = files->directory().absolutePath();
        }
        return int(QDialog::Rejected);
    };
    service.Preview(job);
    EXPECT_EQ(proposed, "KELT01-0001.pdf");
    EXPECT_EQ(docName, "KELT01-0001");
    // The expected folder is the documents location, or the home folder when that location is
    // empty or is not a folder.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    EXPECT_EQ(folder, QDir(documents).absolutePath());

    // A name from the data stays one file in that folder.
    const struct
    {
        QString name;
        QString file;
    } cases[] = {
        {"KELT01-0001", "KELT01-0001"},
        {"LUMO01-2026/05 第3组", "LUMO01-2026_05 第3组"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {" .hidden ", "hidden"},
        {"x\ny\tz", "x_y_z"},
        {"", "KELT01"},
        {"..", "KELT01"},
        {QString(300, 'x'), QString(120, 'x')},
    };
    // The worked cases show the mapping. Slashes, backslashes, colons, *, ?, quotes, <, >, |,
    // newlines and tabs become "_". Surrounding spaces and leading dots are dropped, so
    // ../../etc/passwd gives _.._etc_passwd. Empty or ".." falls back to the template's base name
    // KELT01, and 300 characters are cut to 120.
    for (const auto& c : cases)
        EXPECT_EQ(DocumentFileName(c.name, "/p/test/prt/KELT01.fr3"), c.file) << c.name.toStdString();
}

// The designer's save-as onto an existing file: asked under "系统提示";
// Yes writes the chosen file and the template, No writes nothing; a later
// plain save writes the template again.
TEST_F(PrintSettings, SaveAsOntoAnExistingFileAsksAndWritesBothOnYes)
{
    const auto job = reportjobs::TestReportJob(Path("T1.fr3"));
    reportjobs::WriteFile(job->ReportFile, TReportTemplate::EmptyTemplateText());
    const QString other = Path("copy.fr3");
    reportjobs::WriteFile(other, "old copy");
    const QString edited = reportjobs::TestReportTemplate();
    bool declined = true;
    bool accepted = false;
    bool plain = false;
    answer = [&](QDialog& d) {
        if (qobject_cast<QFileDialog*>(&d))
            return ChooseFile(d, other);
        auto* designer = qobject_cast<TfrmReportDesigner*>(&d);
        designer->SetText(edited);
        // The first overwrite question is answered No and the second Yes.
        dialogs.answers = {false, true};
        // After No, Save(true) returns false and both files keep their bytes, as the next two
        // checks show.
        declined = designer->Save(true);
        EXPECT_EQ(reportjobs::ReadFile(other), "old copy");
        EXPECT_EQ(reportjobs::ReadFile(job->ReportFile), TReportTemplate::EmptyTemplateText());
        // After Yes, the edited text goes to copy.fr3 and to the job's template.
        accepted = designer->Save(true);
        designer->SetText(edited + "<!-- again -->");
        // A plain save asks nothing and writes only the template, so copy.fr3 keeps the text
        // without the appended comment.
        plain = designer->Save(false);
        return int(QDialog::Accepted);
    };
    service.Design(job);
    EXPECT_FALSE(declined);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(plain);
    // Both overwrite questions are recorded with the title 系统提示.
    EXPECT_EQ(dialogs.calls, QStringList({"ask: 系统提示|文件已存在,是否覆盖?", "ask: 系统提示|文件已存在,是否覆盖?"}));
    EXPECT_EQ(reportjobs::ReadFile(other), edited);
    EXPECT_EQ(reportjobs::ReadFile(job->ReportFile), edited + "<!-- again -->");
}

TEST_F(PrintSettings, SaveAsToANewFileAsksNothingAndCancellingWritesNothing)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("T.fr3");
    bool cancelled = true;
    bool saved = false;
    // While chosen is empty the file dialog is rejected, so the first Save(true) returns false.
    QString chosen; // empty: the file dialog is cancelled
    answer = [&](QDialog& d) {
        if (qobject_cast<QFileDialog*>(&d))
            return chosen.isEmpty() ? int(QDialog::Rejected) : ChooseFile(d, chosen);
        auto* designer = qobject_cast<TfrmReportDesigner*>(&d);
        designer->SetText("<html><body><section><p>new</p></section></body></html>");
        cancelled = designer->Save(true);
        chosen = Path("fresh.fr3");
        // fresh.fr3 does not exist yet, so no overwrite question is asked, and both it and the
        // job's template receive the same new text.
        saved = designer->Save(true);
        return int(QDialog::Accepted);
    };
    service.Design(job);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_EQ(reportjobs::ReadFile(Path("fresh.fr3")), reportjobs::ReadFile(job->ReportFile));
    EXPECT_TRUE(reportjobs::ReadFile(job->ReportFile).contains("<p>new</p>"));
}

// The producer may free the first job's data sets before the next request:
// preparing the next one must not touch them, and they are no longer offered.
TEST_F(PrintSettings, AFollowingJobNeitherTouchesNorOffersThePreviousJobsDataSets)
{
    auto first = std::make_shared<TPrintData>();
    first->ReportFile = Path("A.fr3");
    first->AddDS("甲表", reportjobs::Table({"a"}, {{1}}), {"a=甲"});
    service.Preview(first);
    ASSERT_NE(service.CurrentSource()->FindDataSet("甲表"), nullptr);
    // Clear and reset free the first job's data sets before the next request, as a producer may.
    first->Clear();
    first.reset();

    auto second = std::make_shared<TPrintData>();
    second->ReportFile = Path("B.fr3");
    second->AddDS("乙表", reportjobs::Table({"b"}, {{2}}), {"b=乙"});
    // The second template refers to a field of each job's data set.
    reportjobs::WriteFile(second->ReportFile, R"T(<html><body><section><p>[乙表."乙"] [甲表."甲"]</p></section></body></html>)T");
    QStringList listed;
    QString status;
    answer = [&](QDialog& d) {
        auto* designer = qobject_cast<TfrmReportDesigner*>(&d);
        auto* tree = designer->findChild<QTreeWidget*>("tvFields");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            listed << tree->topLevelItem(i)->text(0);
        status = designer->StatusText();
        return int(QDialog::Accepted);
    };
    service.Design(second);
    // The designer's field tree lists only the second job's data set, and the source no longer
    // finds 甲表.
    EXPECT_EQ(listed, QStringList({"乙表"}));
    EXPECT_EQ(service.CurrentSource()->FindDataSet("甲表"), nullptr);
    // The status text names the now unknown 甲表."甲" but not 乙表, whose field is still known.
    EXPECT_TRUE(status.contains(R"T(甲表."甲")T")) << status.toStdString();
    EXPECT_FALSE(status.contains("乙表")) << status.toStdString();
}

TEST_F(PrintSettings, AJobWithoutDataStillShowsItsTemplate)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("plain.fr3");
    reportjobs::WriteFile(job->ReportFile, "<html><body><section><h1>标题</h1></section></body></html>");
    int pages = 0;
    // The answer assumes the dialog holds a QPrintPreviewWidget. A template with only a heading
    // and a job with no data sets still gives one page and no errors.
    answer = [&](QDialog& d) {
        auto* widget = d.findChild<QPrintPreviewWidget*>();
        widget->updatePreview();
        pages = widget->pageCount();
        return int(QDialog::Rejected);
    };
    service.Preview(job);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(PrintSettings, ANullJobIsRefused)
{
    // A null job is refused with EReportError, and CurrentJob stays null afterwards.
    EXPECT_THROW(service.Preview(nullptr), EReportError);
    EXPECT_EQ(service.CurrentJob(), nullptr);
}

} // namespace
