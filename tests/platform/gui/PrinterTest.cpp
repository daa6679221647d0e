// The printer: documents printed into PDF files through the printer's
// canvas and read back with poppler's tools, the paper and orientation the
// print dialogs choose, the document's errors, and the recording printer
// behind the seam.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QTimer>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/PrintersCups_p.h"
#include "platform/gui/QtSupport_p.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/testing/RecordingPrinter.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/WinBase.h"
#include "support/PrintQueue.h"
#include "support/TestSupport.h"

namespace {

struct TWordBox {
    std::string Word;
    double Left, Right;
};

// The words of one page with their left and right edges in points.
std::vector<TWordBox> Words(const std::string& Pdf, int Page) {
    std::string html = ShellOutput("pdftotext -bbox -f " + std::to_string(Page) + " -l " +
                                   std::to_string(Page) + " '" + Pdf + "' -");
    std::vector<TWordBox> words;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (std::sregex_iterator i(html.begin(), html.end(), word), end; i != end; ++i)
        words.push_back({(*i)[3], std::stod((*i)[1]), std::stod((*i)[2])});
    return words;
}

double PixelsToPoints(int Pixels) {
    return Pixels * 72.0 / 600.0;
}

// The size of the PDF's pages in points, as pdfinfo reports it.
std::pair<double, double> PageSizePoints(const std::string& Pdf) {
    std::string info = ShellOutput("pdfinfo '" + Pdf + "'");
    std::smatch size;
    if (!std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) return {0, 0};
    return {std::stod(size[1]), std::stod(size[2])};
}

// Fills the printer's page with lines of text, so that a page makes bytes.
void FillPage(TPrinter& P, int Page) {
    TCanvas* c = P.Canvas();
    c->Font()->SetName("Arial");
    c->Font()->SetSize(10);
    for (int line = 0; line < 60; ++line)
        c->TextOut(300, 300 + line * 100,
                   "Страница "_cp + IntToStr(Page) + ", строка "_cp + IntToStr(line) + ": шкала "_cp +
                       IntToStr(line * 7919 % 1000));
}

struct PdfPrinterTest : ::testing::Test {
    void SetUp() override {
        ASSERT_FALSE(ShellOutput("command -v pdftotext").empty()) << "poppler-utils reads the PDF back";
        P->SetFileName(Pdf);
        P->SetTitle("Motivation report");
    }
    void TearDown() override {
        P->ApplyPrintSettings(Saved);
        P->SetFileName("");
    }
    TTempFolder Folder;
    std::string Pdf = Folder.Path() + "report.pdf";
    // Prints one page with Text and answers the PDF's page size in points.
    std::pair<double, double> PrintOnePage(const AnsiString& Text) {
        P->BeginDoc();
        P->Canvas()->TextOut(100, 100, Text);
        P->EndDoc();
        return PageSizePoints(Pdf);
    }
    TPrinter* P = Printer();
    TPrintSettings Saved = P->PrintSettings();
};
} // namespace

TEST_F(PdfPrinterTest, TwoPagesPrintedThroughTheCanvasReadBackWithTheirSizeAndText) {
    EXPECT_EQ(P->PixelsPerInchX(), 600);
    EXPECT_EQ(P->Canvas()->PixelsPerInch(), 600);
    // A4, which Qt keeps in whole points (595 x 842).
    EXPECT_NEAR(P->PageWidth(), 4961, 4);
    EXPECT_NEAR(P->PageHeight(), 7016, 4);
    EXPECT_EQ(P->PhysicalOffsetX(), 0);

    P->BeginDoc();
    EXPECT_TRUE(P->Printing());
    TCanvas* c = P->Canvas();
    c->Font()->SetName("Arial");
    c->Font()->SetSize(12);
    EXPECT_EQ(c->Font()->Height(), -100);
    const AnsiString first = "Motivation profile";
    c->TextOut(600, 600, first);
    const int firstWidth = c->TextWidth(first);
    P->NewPage();
    EXPECT_EQ(P->PageNumber(), 2);
    c->Font()->SetName("Times New Roman");
    c->TextOut(1200, 1200, "Ведущая шкала"_cp);
    const int secondWidth = c->TextWidth("Ведущая шкала"_cp);
    P->EndDoc();
    EXPECT_FALSE(P->Printing());
    EXPECT_EQ(FileNamesIn(Folder.Path()), std::vector<std::string>{"report.pdf"});

    std::string info = ShellOutput("pdfinfo '" + Pdf + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Motivation report"), std::string::npos) << info;
    std::smatch size;
    ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << info;
    EXPECT_NEAR(std::stod(size[1]), 595.28, 0.5);
    EXPECT_NEAR(std::stod(size[2]), 841.89, 0.5);

    // The text is where the canvas put it and ends where its width says.
    std::vector<TWordBox> one = Words(Pdf, 1), two = Words(Pdf, 2);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].Word + " " + one[1].Word, "Motivation profile");
    EXPECT_NEAR(one[0].Left, PixelsToPoints(600), 1);
    EXPECT_NEAR(one[1].Right, PixelsToPoints(600 + firstWidth), 1);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].Word + " " + two[1].Word, "Ведущая шкала");
    EXPECT_NEAR(two[0].Left, PixelsToPoints(1200), 1);
    EXPECT_NEAR(two[1].Right, PixelsToPoints(1200 + secondWidth), 1);
}

TEST_F(PdfPrinterTest, LandscapeTurnsThePage) {
    P->SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_NEAR(P->PageWidth(), 7016, 4);
    EXPECT_NEAR(P->PageHeight(), 4961, 4);
    auto [width, height] = PrintOnePage("Landscape");
    EXPECT_NEAR(width, 841.89, 0.5);
    EXPECT_NEAR(height, 595.28, 0.5);
}

TEST_F(PdfPrinterTest, APdfFileOffersTheCommonPapersAndThePaperChosenPrints) {
    std::vector<TPrinterPaper> papers = P->Papers();
    auto a5 =
        std::find_if(papers.begin(), papers.end(), [](const TPrinterPaper& p) { return p.Name == "A5"; });
    ASSERT_NE(a5, papers.end());
    EXPECT_EQ(a5->Width, 14800);
    EXPECT_EQ(a5->Height, 21000);
    EXPECT_TRUE(P->Bins().empty()) << "a PDF file has no paper sources";
    P->SetPaperSize(a5->Width, a5->Height);
    auto [width, height] = PrintOnePage("A5");
    EXPECT_NEAR(width, 419.53, 0.5);
    EXPECT_NEAR(height, 595.28, 0.5);
}

TEST_F(PdfPrinterTest, ThePrintDialogsSetUpThePrinterThatThenPrintsOnTheirPaper) {
    TScriptedDialogs dialogs;
    dialogs.DialogAnswers.push_back([](TCommonDialog* D) {
        auto& setup = dynamic_cast<TPageSetupDialog&>(*D);
        EXPECT_EQ(setup.Settings.PaperWidth, 21000) << "the printer's A4 is shown";
        EXPECT_EQ(setup.Settings.PaperHeight, 29700);
        setup.Settings.PaperWidth = 21590; // Letter
        setup.Settings.PaperHeight = 27940;
        setup.Settings.Orientation = TPrinterOrientation::poLandscape;
        return true;
    });
    dialogs.DialogAnswers.push_back([this](TCommonDialog* D) {
        auto& print = dynamic_cast<TPrintDialog&>(*D);
        EXPECT_EQ(print.Settings.PaperWidth, 21590) << "the page set-up's paper is the printer's now";
        EXPECT_EQ(print.Settings.FileName, Pdf);
        print.Settings.Copies = 2;
        print.Settings.Collate = true;
        return true;
    });
    TPageSetupDialog setup(nullptr);
    ASSERT_TRUE(setup.Execute());
    TPrintDialog print(nullptr);
    ASSERT_TRUE(print.Execute());
    EXPECT_EQ(P->FileName(), Pdf) << "the file stays chosen";
    EXPECT_EQ(P->Copies(), 2);
    EXPECT_TRUE(P->Collate());

    // Letter turned on its side: 11 x 8.5 inches at 600 dpi.
    EXPECT_EQ(P->PaperWidth(), 21590);
    EXPECT_EQ(P->Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_NEAR(P->PageWidth(), 6600, 4);
    EXPECT_NEAR(P->PageHeight(), 5100, 4);
    auto [width, height] = PrintOnePage("Letter");
    EXPECT_NEAR(width, 792, 0.5);
    EXPECT_NEAR(height, 612, 0.5);
}

TEST_F(PdfPrinterTest, AnAbortedOrFailedDocumentLeavesTheFileThatWasThere) {
    std::ofstream(Pdf) << "the report printed yesterday";
    P->BeginDoc();
    P->Canvas()->TextOut(100, 100, "half a report");
    P->Abort();
    EXPECT_TRUE(P->Aborted());
    EXPECT_FALSE(P->Printing());
    EXPECT_EQ(FileNamesIn(Folder.Path()), std::vector<std::string>{"report.pdf"});
    std::string kept;
    std::getline(std::ifstream(Pdf), kept);
    EXPECT_EQ(kept, "the report printed yesterday");

    P->SetFileName(Folder.Path() + "missing/report.pdf");
    EXPECT_THROW(P->BeginDoc(), EPrinter);
    EXPECT_FALSE(P->Printing());
}

// A print into a file that exists keeps the old file whole until the new
// one is complete and on the disk, and says in Russian what went wrong.
TEST_F(PdfPrinterTest, AFailedPrintOverAFileKeepsTheOldFileAndSaysWhy) {
    const std::string old(17930, 'x');
    struct TCase {
        const char* Name;
        std::function<void()> Break;
        std::function<void()> Mend;
        AnsiString Reason;
        bool Throws;
    };
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const TCase cases[] = {
        // A write past the limit fails, and the layer says so rather than
        // let the system end the process.
        {"the file grows past the size allowed",
         [&] {
             rlimit small = saved;
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &saved); }, "файл больше, чем позволено записать"_cp, true},
        {"the file is read-only",
         [&] { std::filesystem::permissions(Pdf, std::filesystem::perms::owner_read); },
         [&] { std::filesystem::permissions(Pdf, std::filesystem::perms::owner_all); },
         "защищён от записи"_cp, true},
        {"nothing is wrong", [] {}, [] {}, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(Pdf, std::ios::binary) << old;
        c.Break();
        AnsiString message;
        try {
            PrintOnePage("A report that does not fit");
        } catch (const EPrinter& e) {
            message = e.Message;
        }
        c.Mend();
        EXPECT_FALSE(P->Printing());
        EXPECT_EQ(FileNamesIn(Folder.Path()), std::vector<std::string>{"report.pdf"});
        if (!c.Throws) {
            EXPECT_EQ(message, "");
            EXPECT_NE(ShellOutput("pdftotext '" + Pdf + "' -").find("A report that does not fit"),
                      std::string::npos);
            continue;
        }
        EXPECT_NE(message.find(AnsiString(Pdf)), AnsiString::npos) << message;
        EXPECT_NE(message.find(c.Reason), AnsiString::npos) << message;
        std::ifstream in(Pdf, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    }
}

// The refusal of a print that could not be written ends each sentence with
// a full stop, tells what is left (the old file where there was one,
// nothing where there was none) and what to do about a size limit.
TEST_F(PdfPrinterTest, AFailedPrintSaysWhatIsLeftInSentences) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct TCase {
        const char* Name;
        bool OldFile;
        AnsiString Left;
    } cases[] = {
        {"over a file", true, "Прежнее содержимое файла не изменено."_cp},
        {"into a new file", false, "Файл не создан."_cp},
    };
    const AnsiString advice = " Выберите другую папку или диск и напечатайте документ ещё раз."_cp;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(Pdf);
        if (c.OldFile) std::ofstream(Pdf) << "the report printed yesterday";
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        AnsiString message;
        try {
            P->BeginDoc();
            for (int page = 1; page <= 3; ++page) {
                if (page > 1) P->NewPage();
                FillPage(*P, page);
            }
            P->EndDoc();
        } catch (const EPrinter& e) {
            message = e.Message;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        if (P->Printing()) P->Abort();
        ASSERT_FALSE(message.empty());
        EXPECT_NE(message.find("). "_cp + c.Left + advice), AnsiString::npos) << message;
        EXPECT_EQ(message.substr(message.size() - advice.size()), advice) << message;
        EXPECT_EQ(message.find("Прежнее"_cp) != AnsiString::npos, c.OldFile) << message;
        EXPECT_EQ(std::filesystem::exists(Pdf), c.OldFile);
    }
}

// A printed file may be read by whoever may read the file it replaces; a
// new one by those the user's umask lets read it, so that a report on a
// testee stays private under umask 077 and a colleague opens one under 022.
TEST_F(PdfPrinterTest, APrintedFileTakesTheUmaskOrKeepsTheModeOfTheFileItReplaces) {
    ExpectWritesFollowTheUmask(Pdf, "the report printed yesterday",
                               [&] { PrintOnePage("A report for the whole team"); });
}

// A print into a PDF file as a user whose umask takes the owner's right to
// write, and into files of names as long as the folder takes: the file is
// made whole under its name with the mode the umask gives, and nothing else
// is left beside it.
TEST_F(PdfPrinterTest, APrintUnderAUmaskTakingTheRightToWriteOrOfALongNameEndsWhole) {
    const std::string folder = TActingUser::MakeFolder(Folder.Path(), "user");
    // Qt refuses to make its application in a process acting as another user.
    EnsureGuiApplication();
    struct TCase {
        const char* Name;
        std::string File;
        mode_t Umask;
        mode_t Mode;
    };
    const TCase cases[] = {
        {"umask 222", "report.pdf", 0222, 0444},
        {"umask 277", "report.pdf", 0277, 0400},
        {"umask 022, the neighbour", "report.pdf", 022, 0644},
        {"120 letters, 244 bytes", RussianLetters(120) + ".pdf", 022, 0644},
        {"255 bytes, the most, under umask 222", "a" + RussianLetters(125) + ".pdf", 0222, 0444},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string pdf = folder + c.File;
        P->SetFileName(Utf8ToAnsi(pdf));
        AnsiString message;
        {
            TActingUser user;
            if (!user.Ok()) GTEST_SKIP() << "root here cannot act as another user";
            const mode_t was = ::umask(c.Umask);
            TScopeGuard umaskBack([was] { ::umask(was); });
            try {
                P->BeginDoc();
                FillPage(*P, 1);
                P->NewPage();
                FillPage(*P, 2);
                P->EndDoc();
            } catch (const EPrinter& e) {
                message = e.Message;
                if (P->Printing()) P->Abort();
            }
        }
        EXPECT_EQ(AnsiToUtf8(message), "");
        EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{c.File});
        struct stat st {};
        ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.Mode);
        const std::string text = ShellOutput("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.find("Страница 2, строка 59"), std::string::npos) << text.substr(0, 200);
        std::filesystem::remove(pdf);
    }
    // One byte past what the folder takes: said so, with what to do, before
    // anything is drawn, and nothing is left.
    const std::string past = RussianLetters(126) + ".pdf";
    ASSERT_EQ(past.size(), 256u);
    P->SetFileName(Utf8ToAnsi(folder + past));
    try {
        P->BeginDoc();
        ADD_FAILURE() << "a name no folder takes was printed into";
        P->Abort();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message, "Не удалось создать файл PDF «"_cp + Utf8ToAnsi(folder + past) +
                                 "»: имя файла слишком длинное ("_cp + SysErrorMessage(ENAMETOOLONG) +
                                 "). Выберите более короткое имя."_cp);
    }
    EXPECT_FALSE(P->Printing());
    EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{});
}

// A three-page print that fails at any point (the first page, a page's
// end, the document's end, the rename) is refused as the print component
// meets it: the step raises, the document is aborted, the old file stays
// whole and nothing of the new one is left. Writes fail by a file-size limit
// set at the size the file had reached, measured by a print without fault.
TEST_F(PdfPrinterTest, APrintFailingAtAnyPointIsRefusedAndTheOldFileKept) {
    auto partSize = [&]() -> long long {
        for (const std::string& name : FileNamesIn(Folder.Path()))
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
                return (long long)std::filesystem::file_size(Folder.Path() + name);
        return -1;
    };
    std::vector<long long> sizes;
    P->BeginDoc();
    sizes.push_back(partSize());
    for (int page = 1; page <= 2; ++page) {
        FillPage(*P, page);
        P->NewPage();
        sizes.push_back(partSize());
    }
    FillPage(*P, 3);
    P->EndDoc();
    ASSERT_EQ(sizes.size(), 3u);
    ASSERT_TRUE(sizes[0] > 0 && sizes[0] < sizes[1] && sizes[1] < sizes[2]) << "each page reaches the disk";

    enum TStep { BeginDoc, FirstPageEnd, SecondPageEnd, EndDoc, Done };
    struct TCase {
        const char* Name;
        TStep FailsAt;
        long long Limit; // 0: none
        bool FolderAppears;
        AnsiString Reason;
    };
    const AnsiString tooLarge = "файл больше, чем позволено записать"_cp;
    const TCase cases[] = {
        {"the first page", BeginDoc, 8, false, tooLarge},
        {"the first page's end", FirstPageEnd, sizes[0] + 1, false, tooLarge},
        {"the second page's end", SecondPageEnd, sizes[1] + 1, false, tooLarge},
        {"the document's end", EndDoc, sizes[2] + 1, false, tooLarge},
        {"the rename", EndDoc, 0, true, "под этим именем уже есть папка"_cp},
    };
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const std::string old = "the report printed yesterday";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(Pdf, std::ios::binary) << old;
        if (c.Limit) {
            rlimit small = saved;
            small.rlim_cur = rlim_t(c.Limit);
            setrlimit(RLIMIT_FSIZE, &small);
        }
        TStep step = BeginDoc;
        AnsiString message;
        try {
            P->BeginDoc();
            for (step = FirstPageEnd; step <= SecondPageEnd; step = TStep(step + 1)) {
                FillPage(*P, step);
                P->NewPage();
            }
            FillPage(*P, 3);
            if (c.FolderAppears) {
                // Another program puts a folder where the file was.
                std::filesystem::remove(Pdf);
                std::filesystem::create_directory(Pdf);
            }
            step = EndDoc;
            P->EndDoc();
            step = Done;
        } catch (const EPrinter& e) {
            message = e.Message;
        }
        // What the print component does with a failed step.
        if (P->Printing()) P->Abort();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(step, c.FailsAt) << message;
        EXPECT_FALSE(P->Printing());
        EXPECT_NE(message.find(AnsiString(Pdf)), AnsiString::npos) << message;
        EXPECT_NE(message.find(c.Reason), AnsiString::npos) << message;
        EXPECT_EQ(FileNamesIn(Folder.Path()), std::vector<std::string>{"report.pdf"})
            << "nothing new is left";
        if (c.FolderAppears) {
            EXPECT_TRUE(std::filesystem::is_directory(Pdf)) << "what was there stays";
            std::filesystem::remove(Pdf);
        } else {
            EXPECT_EQ(ReadFileBytes(Pdf), old);
        }
    }
    // The printer prints again.
    PrintOnePage("Printed again");
    EXPECT_NE(ShellOutput("pdftotext '" + Pdf + "' -").find("Printed again"), std::string::npos);
}

// A disk of the test's own, full or read-only: the print says which, in
// Russian, and keeps the old file. The disk lives in a child process.
TEST_F(PdfPrinterTest, AFullOrReadOnlyDiskIsSaidSoAndTheOldFileKept) {
    const std::string disk = Folder.Path() + "Диск/";
    std::filesystem::create_directory(disk);
    const std::string old = "the report printed yesterday";
    struct TCase {
        const char* Name;
        bool ReadOnly;
        AnsiString Reason;
    };
    const TCase cases[] = {
        {"a full disk", false, "на диске не хватает места"_cp},
        {"a read-only disk", true, "диск доступен только для чтения"_cp},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto prepare = [&] {
            std::ofstream(disk + "отчёт.pdf", std::ios::binary) << old;
            if (c.ReadOnly) return;
            std::ofstream filler(disk + "filler", std::ios::binary);
            const std::string block(512, 'f');
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
            }
        };
        auto body = [&]() -> int {
            AnsiString message;
            try {
                P->SetFileName(Utf8ToAnsi(disk + "отчёт.pdf"));
                P->BeginDoc();
                for (int page = 1; page <= 3; ++page) {
                    FillPage(*P, page);
                    if (page < 3) P->NewPage();
                }
                P->EndDoc();
            } catch (const EPrinter& e) {
                message = e.Message;
            }
            if (P->Printing()) P->Abort();
            std::fprintf(stderr, "%s\n", AnsiToUtf8(message).c_str());
            if (message.find(c.Reason) == AnsiString::npos) return 1;
            if (ReadFileBytes(disk + "отчёт.pdf") != old) return 2;
            for (const std::string& name : FileNamesIn(disk))
                if (name != "отчёт.pdf" && name != "filler") return 3;
            return 0;
        };
        std::string why;
        const int result = RunOnOwnDisk(disk, 64 * 1024, prepare, c.ReadOnly, body, why);
        if (result < 0) GTEST_SKIP() << why;
        EXPECT_EQ(result, 0) << "1: the reason is not said, 2: the old file changed, 3: a file is left";
    }
}

// A folder and a file named in Russian, under both locales: the file is
// there under its UTF-8 name, with the Russian title, and the part file a
// print into it killed midway left is gone, while another program's file of
// that shape of name stays.
TEST_F(PdfPrinterTest, APrintIntoARussianFolderAndFileLandsUnderItsName) {
    for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        TLocaleScope scope(locale);
        const std::string folder = Folder.Path() + "Документы/Отчёты/";
        std::filesystem::create_directories(folder);
        for (const std::string& name : FileNamesIn(folder))
            std::filesystem::remove(folder + name);
        // As a killed print leaves it: made as the print makes it, held no
        // more.
        std::string killed = folder + "Иванов.pdf.XXXXXX.part";
        const int fd = CreateSaveFile(killed, 5, folder + "Иванов.pdf");
        ASSERT_GE(fd, 0);
        ::close(fd);
        std::ofstream(folder + "Иванов.pdf.a1b2c3.part") << "another program's download";
        P->SetFileName(Utf8ToAnsi(folder + "Иванов.pdf"));
        P->SetTitle("Результаты тестирования — Иванов"_cp);
        P->BeginDoc();
        P->Canvas()->TextOut(300, 300, "Ведущая шкала"_cp);
        P->EndDoc();
        if (TakesUserAttributes(folder)) {
            EXPECT_EQ(FileNamesIn(folder),
                      (std::vector<std::string>{"Иванов.pdf", "Иванов.pdf.a1b2c3.part"}));
        }
        EXPECT_FALSE(CarriesPartFileMark(folder + "Иванов.pdf"));
        EXPECT_NE(ShellOutput("pdftotext '" + folder + "Иванов.pdf' -").find("Ведущая шкала"),
                  std::string::npos);
        EXPECT_NE(ShellOutput("pdfinfo '" + folder + "Иванов.pdf'").find("Результаты тестирования — Иванов"),
                  std::string::npos);
    }
}

TEST_F(PdfPrinterTest, ThePrinterCanvasMeasuresInTheDevicesPixels) {
    TBitmap screen(1, 1);
    for (TCanvas* c : {screen.Canvas(), P->Canvas()}) {
        c->Font()->SetName("Arial");
        c->Font()->SetSize(11);
    }
    const AnsiString text = "Результаты тестирования: мотиваторы и гигиенические факторы"_cp;
    double ratio = double(P->Canvas()->TextWidth(text)) / screen.Canvas()->TextWidth(text);
    EXPECT_NEAR(ratio, 600.0 / 96.0, 600.0 / 96.0 * 0.02);
    TFont style;
    style.SetName("Arial");
    style.SetSize(10);
    P->Canvas()->SetFont(&style);
    EXPECT_EQ(P->Canvas()->Font()->Height(), -81) << "13 screen pixels are 81 at 600 dpi";
}

TEST(PrinterTest, DocumentCallsOutOfOrderAndUnknownPrintersRaise) {
    TRecordingPrinter p;
    EXPECT_THROW(p.NewPage(), EPrinter);
    EXPECT_THROW(p.EndDoc(), EPrinter);
    EXPECT_THROW(p.Abort(), EPrinter);
    EXPECT_THROW(p.SetPrinterName("Office laser"), EPrinter);
    EXPECT_THROW(p.SetPrinterIndex(1), EPrinter);
    p.BeginDoc();
    EXPECT_THROW(p.BeginDoc(), EPrinter);
    EXPECT_THROW(p.SetOrientation(TPrinterOrientation::poLandscape), EPrinter)
        << "the page would change size";
    EXPECT_THROW(p.SetFileName("x.pdf"), EPrinter);
    EXPECT_THROW(p.SetPaperSize(21590, 27940), EPrinter);
    EXPECT_EQ(p.PageNumber(), 1);
    p.EndDoc();
    EXPECT_EQ(p.PageNumber(), 0);
    EXPECT_EQ(p.Log, (std::vector<AnsiString>{"BeginDoc '' copies=1", "EndDoc"}));

    p.Offline = true;
    EXPECT_THROW(p.BeginDoc(), EPrinter);
    EXPECT_FALSE(p.Printing());
    EXPECT_THROW(p.SetPaperSize(0, 27940), EPrinter);
    EXPECT_EQ(p.PaperWidth(), 21000);
}

TEST(PrinterTest, ADocumentCanBePrintedOnAPrinterOrIntoAFile) {
    {
        TRecordingPrinter p;
        p.Names.clear();
        EXPECT_FALSE(p.CanPrint()) << "no printer, no file";
        p.SetFileName("report.pdf");
        EXPECT_TRUE(p.CanPrint());
        p.SetFileName("");
        p.Names = {"Office laser"};
        EXPECT_TRUE(p.CanPrint());
    }
    // The system's print dialog offers a PDF file, printers or none.
    EXPECT_TRUE(Printer()->CanPrint());
}

// Without a printer the system's printer still measures its paper, as a
// PDF file would get it, so pages can be made and previewed; a document
// then needs a file.
TEST(PrinterTest, WithoutAPrinterTheSystemsPrinterMeasuresItsPaper) {
    TPrinter* p = Printer();
    if (!p->Printers().empty()) GTEST_SKIP() << "this machine has a printer";
    ASSERT_TRUE(p->FileName().empty());
    EXPECT_EQ(p->PrinterName(), "");
    ASSERT_NE(p->Canvas(), nullptr);
    EXPECT_EQ(p->PixelsPerInchX(), 600);
    EXPECT_NEAR(p->PhysicalWidth(), 4961, 4) << "A4 at 600 dpi";
    EXPECT_EQ(p->PageWidth(), p->PhysicalWidth());
    EXPECT_GT(p->Canvas()->TextWidth("report"), 0);
    const TPrintSettings saved = p->PrintSettings();
    p->SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_NEAR(p->PhysicalWidth(), 7016, 4);
    p->ApplyPrintSettings(saved);
    try {
        p->BeginDoc();
        ADD_FAILURE() << "a document began on no printer";
    } catch (const EPrinter& e) {
        EXPECT_NE(e.Message.find("нет ни одного принтера"_cp), AnsiString::npos) << e.Message;
    }
    EXPECT_FALSE(p->Printing());
}

// The print system's client library costs every start some milliseconds
// and a dozen libraries more: it is loaded when a queue's paper sources are
// first asked for, and a queue nobody serves has none.
TEST(PrinterDeathTest, ThePrintSystemsLibraryIsLoadedWhenFirstAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto loaded = [] {
        std::ifstream maps("/proc/self/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str().find("/libcups.so") != std::string::npos;
    };
    EXPECT_EXIT(
        {
            const bool atStart = loaded();
            TEnvironmentValue server("CUPS_SERVER", "/nonexistent/luvora-cups.sock");
            const bool none = CupsInputSlots("LuvoraNoSuchQueue").empty();
            std::fprintf(stderr, "at start %d, asked %d, none %d\n", atStart, loaded(), none);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "at start 0, asked 1, none 1");
}

// A PDF file is our own writer's: measuring and printing one loads neither
// Qt's print support nor the print system's library, which a user's first
// print would wait for; asking for the printers loads the library alone.
TEST(PrinterDeathTest, APrintIntoAPdfLoadsNoPrintSupport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TTempFolder folder;
    auto loaded = [](const char* Library) {
        std::ifstream maps("/proc/self/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str().find(Library) != std::string::npos;
    };
    EXPECT_EXIT(
        {
            TPrinter* p = Printer();
            p->SetFileName(folder.Path() + "report.pdf");
            const bool measured = std::abs(p->PageWidth() - 4961) <= 4 && p->Canvas();
            p->BeginDoc();
            p->Canvas()->TextOut(300, 300, "A report");
            p->EndDoc();
            const bool printed = loaded("printsupport/") || loaded("/libcups.so");
            p->SetFileName("");
            p->Printers();
            std::fprintf(stderr, "measured %d, printed %d, asked %d, support %d\n", measured, printed,
                         loaded("/libcups.so"), loaded("printsupport/"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "measured 1, printed 0, asked 1, support 0");
}

// A machine without any print system: Qt finds no print support of its
// own, and the system's printer still measures its paper and prints into
// a PDF file.
TEST(PrinterDeathTest, WithoutAPrintSystemPagesAreMadeAndPrintedIntoAPdf) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (ShellOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils reads the PDF back";
    TTempFolder folder;
    EXPECT_EXIT(
        {
            // The platform plugins alone: no print support to load.
            const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
            std::filesystem::create_directory_symlink(plugins.toStdString() + "/platforms",
                                                      folder.Path() + "platforms");
            QCoreApplication::setLibraryPaths({QString::fromStdString(folder.Path())});
            TPrinter* p = Printer();
            bool ok = p->Printers().empty() && p->PrinterName().empty() && p->Canvas() &&
                      std::abs(p->PageWidth() - 4961) <= 4;
            p->SetFileName(folder.Path() + "report.pdf");
            p->BeginDoc();
            p->Canvas()->TextOut(300, 300, "Printed without a print system");
            p->EndDoc();
            ok =
                ok &&
                ShellOutput("pdftotext '" + folder.Path() + "report.pdf' -").find("without a print system") !=
                    std::string::npos;
            std::fprintf(stderr, "printed: %s\n", ok ? "yes" : "no");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "printed: yes");
}

// A printer of the print system: its queue takes the document, and what
// the queue writes holds both pages.
TEST(PrinterQueueTest, ADocumentPrintedOnAPrinterComesOutWhole) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    ASSERT_EQ(p->Printers(), std::vector<AnsiString>{TPrintQueue::Name})
        << "this process asked another print scheduler first";
    EXPECT_EQ(p->PrinterName(), TPrintQueue::Name);
    EXPECT_GT(p->PageWidth(), 0);
    p->SetTitle("Motivation report");
    p->BeginDoc();
    p->Canvas()->TextOut(300, 300, "Page one of the report");
    p->NewPage();
    p->Canvas()->TextOut(300, 300, "Page two of the report");
    p->EndDoc();
    const std::string job = queue.WaitForJob();
    ASSERT_EQ(job.rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    const std::string text = ShellOutput("pdftotext '" + queue.JobFile() + "' -");
    EXPECT_NE(text.find("Page one of the report"), std::string::npos) << text;
    EXPECT_NE(text.find("Page two of the report"), std::string::npos) << text;
    EXPECT_NE(ShellOutput("pdfinfo '" + queue.JobFile() + "'").find("Pages:           2\n"),
              std::string::npos);
}

// A print onto a printer by a user whose umask takes the owner's right to
// write, or to read, what it makes: the job's document is written and read
// in a file of the program's own that its owner may read and write, and
// the queue takes it whole. A umask that leaves both is the neighbour.
TEST(PrinterQueueTest, APrintOntoAPrinterUnderAUmaskTakingTheOwnersRightsComesOutWhole) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TTempFolder folder;
    // The job's file goes into a temporary folder of that user's.
    SetTempPathOverride(TActingUser::MakeFolder(folder.Path(), "temporary"));
    TScopeGuard back([] { SetTempPathOverride(""); });
    // Qt refuses to make its application in a process acting as another user.
    EnsureGuiApplication();
    TPrinter* p = Printer();
    ASSERT_EQ(p->PrinterName(), TPrintQueue::Name);
    for (const mode_t umask : {mode_t(0222), mode_t(0277), mode_t(0400), mode_t(0777), mode_t(022)}) {
        SCOPED_TRACE("umask " + std::to_string(umask >> 6) + std::to_string((umask >> 3) & 7) +
                     std::to_string(umask & 7));
        std::filesystem::remove(queue.JobFile());
        AnsiString message;
        {
            TActingUser user;
            if (!user.Ok()) GTEST_SKIP() << "root here cannot act as another user";
            const mode_t was = ::umask(umask);
            TScopeGuard umaskBack([was] { ::umask(was); });
            try {
                p->BeginDoc();
                p->Canvas()->TextOut(300, 300, "Page one under the umask");
                p->NewPage();
                p->Canvas()->TextOut(300, 300, "Page two under the umask");
                p->EndDoc();
            } catch (const EPrinter& e) {
                message = e.Message;
                if (p->Printing()) p->Abort();
            }
        }
        EXPECT_EQ(AnsiToUtf8(message), "");
        EXPECT_EQ(FileNamesIn(folder.Path() + "temporary/"), std::vector<std::string>{})
            << "the job's file went";
        if (!message.empty()) continue;
        ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
        const std::string text = ShellOutput("pdftotext '" + queue.JobFile() + "' -");
        EXPECT_NE(text.find("Page one under the umask"), std::string::npos) << text;
        EXPECT_NE(text.find("Page two under the umask"), std::string::npos) << text;
    }
}

// The printer measured its paper while the system had no printer; a queue
// that comes and becomes the default then takes the job, not an error that
// the printer is not there.
TEST(PrinterQueueTest, AQueueThatBecomesTheDefaultLaterTakesTheJob) {
    TPrinter* p = Printer();
    ASSERT_GT(p->PageWidth(), 0);
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    ASSERT_EQ(p->PrinterName(), TPrintQueue::Name);
    p->BeginDoc();
    p->Canvas()->TextOut(300, 300, "Printed on the new default printer");
    p->EndDoc();
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    EXPECT_NE(ShellOutput("pdftotext '" + queue.JobFile() + "' -").find("on the new default printer"),
              std::string::npos);
}

namespace {
// Prints Pages pages of text on the printer, the first with a picture of
// colours that do not pack, as a report's chart; what it was told, empty
// when the print went through.
AnsiString PrintPages(TPrinter& P, int Pages) {
    TBitmap chart(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            chart.Canvas()->SetPixel(x, y, TColor((x * 7919 + y * 104729) % 0xFFFFFF));
    try {
        P.BeginDoc();
        P.Canvas()->StretchDraw(Bounds(300, 1000, 2000, 1500), &chart);
        for (int page = 1; page <= Pages; ++page) {
            if (page > 1) P.NewPage();
            FillPage(P, page);
        }
        P.EndDoc();
    } catch (const EPrinter& e) {
        if (P.Printing()) P.Abort();
        return e.Message;
    }
    return {};
}

// The spool files the printer left in the program's temporary folder.
std::vector<std::string> SpoolFilesLeft() {
    std::vector<std::string> left;
    for (const std::string& name : FileNamesIn(SystemFileName(GetTempPath())))
        if (name.rfind("print-", 0) == 0) left.push_back(name);
    return left;
}

// Whether the job the queue wrote last is a whole PDF file of Pages pages.
bool WholeJob(const TPrintQueue& Queue, int Pages) {
    if (Queue.WaitForJob().rfind("%PDF", 0) != 0) return false;
    return ShellOutput("pdfinfo '" + Queue.JobFile() + "'")
               .find("Pages:           " + std::to_string(Pages) + "\n") != std::string::npos;
}
} // namespace

// A job whose spool file cannot be written whole (a file-size limit, a full
// temporary folder) is told in Russian with what failed and what to do;
// nothing reaches the queue and no spool file is left. Once the cause is
// gone the next print on the same queue comes out whole. The full folder
// is a disk of the test's own, in a child process.
TEST(PrinterQueueTest, AJobWhoseSpoolFileCannotBeWrittenIsToldAndTheNextPrintsWhole) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    ASSERT_EQ(p->PrinterName(), TPrintQueue::Name) << "this process asked another print scheduler first";
    p->SetTitle("Motivation report");
    const AnsiString told =
        "Не удалось записать документ для печати на принтере «LuvoraPdf» во временную папку «"_cp;

    // A limit the three pages pass.
    AnsiString limited;
    {
        TFileSizeLimit limit(20000);
        limited = PrintPages(*p, 3);
    }
    AnsiString temporary = GetTempPath();
    temporary.pop_back();
    EXPECT_EQ(limited.rfind(told + temporary + "»: файл больше, чем позволено записать"_cp, 0), 0u)
        << AnsiToUtf8(limited);
    EXPECT_TRUE(
        limited.ends_with(". Документ не напечатан. Запустите программу без ограничения на размер файлов и "
                          "напечатайте документ ещё раз."_cp))
        << AnsiToUtf8(limited);
    EXPECT_FALSE(p->Printing());
    EXPECT_EQ(queue.JobCount(), 0) << "a broken job reached the queue";
    EXPECT_EQ(SpoolFilesLeft(), std::vector<std::string>{});
    EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 3)), "");
    EXPECT_TRUE(WholeJob(queue, 3)) << "the print after the limit";

    TTempFolder folder;
    const std::string disk = folder.Path() + "tmp/";
    std::filesystem::create_directory(disk);
    auto fill = [&] {
        std::ofstream filler(disk + "filler", std::ios::binary);
        const std::string block(512, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    };
    auto body = [&]() -> int {
        SetTempPathOverride(Utf8ToAnsi(disk));
        const AnsiString full = PrintPages(*p, 3);
        std::fprintf(stderr, "%s\n", AnsiToUtf8(full).c_str());
        if (full.rfind(told, 0) != 0 || full.find("на диске не хватает места"_cp) == AnsiString::npos ||
            full.find("Освободите место на диске и напечатайте документ ещё раз."_cp) == AnsiString::npos)
            return 1;
        if (!SpoolFilesLeft().empty()) return 2;
        std::filesystem::remove(disk + "filler");
        return PrintPages(*p, 3).empty() ? 0 : 3;
    };
    std::string why;
    const int result = RunOnOwnDisk(disk, 64 * 1024, fill, false, body, why);
    if (result < 0) GTEST_SKIP() << why;
    EXPECT_EQ(result, 0)
        << "1: the full folder is not told, 2: a spool file is left, 3: the next print failed";
    EXPECT_EQ(queue.JobCount(), 2) << "a broken job reached the queue";
    EXPECT_TRUE(WholeJob(queue, 3)) << "the print after the space came back";
}

// A print whose temporary folder cannot be made (TMPDIR on a read-only
// disk) names the folder it was to be made in. In a fresh process, which
// made no temporary folder before; what it makes goes before it exits.
TEST(PrinterQueueDeathTest, APrintWhoseTemporaryFolderCannotBeMadeNamesTheFolderTried) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        TPrintQueue queue;
        if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
        TTempFolder folder;
        std::string why;
        if (RunOnOwnDisk(
                folder.Path(), 64 * 1024, [] {}, true, [] { return 0; }, why) < 0)
            GTEST_SKIP() << why;
    }
    EXPECT_EXIT(
        {
            int result = 1;
            {
                TPrintQueue queue;
                TTempFolder folder;
                const std::string disk = folder.Path() + "Временные";
                std::filesystem::create_directory(disk);
                TPrinter* p = Printer();
                p->SetTitle("Motivation report");
                auto body = [&]() -> int {
                    TEnvironmentValue temporary("TMPDIR", disk);
                    const AnsiString told = PrintPages(*p, 1);
                    std::fprintf(stderr, "told: %s\n", AnsiToUtf8(told).c_str());
                    const AnsiString named =
                        "Не удалось записать документ для печати на принтере «LuvoraPdf» во "
                        "временную папку «"_cp +
                        Utf8ToAnsi(disk) + "»: диск доступен только для чтения"_cp;
                    return told.rfind(named, 0) == 0 ? 0 : 1;
                };
                std::string why;
                result = RunOnOwnDisk(
                    disk, 64 * 1024, [] {}, true, body, why);
            }
            std::exit(result);
        },
        ::testing::ExitedWithCode(0), "told: ");
}

namespace {
// How long Step took.
std::chrono::milliseconds TimeOf(const std::function<void()>& Step) {
    const auto start = std::chrono::steady_clock::now();
    Step();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}
} // namespace

// A print scheduler that takes connections and never answers, as a stopped
// one. Stopped while the pages are drawn, the hand-over is told within the
// bound, in Russian, with nothing printed. Stopped before a print, the
// print's first question waits the bound, and those after it in the same
// act (the default printer, the papers, a document, told so) do not wait a
// bound each; the next act asks again and waits the bound again. Each time
// the scheduler goes on, the printer's first question is answered and it
// prints on its queue, and the job broken off never appears there.
TEST(PrinterQueueTest, APrintSystemThatDoesNotAnswerIsToldWithinTheBoundAndPrintsOnceItAnswers) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    ASSERT_EQ(p->PrinterName(), TPrintQueue::Name) << "this process asked another print scheduler first";
    p->SetTitle("Motivation report");
    // The program's own five seconds, which a stop puts to the test.
    const auto bound = PatientBound(std::chrono::seconds(5 + 2));
    const auto atOnce = PatientBound(std::chrono::seconds(1));
    const AnsiString unanswered = "Система печати не отвечает"_cp;
    const AnsiString notPrinted =
        ": ответа нет дольше 5 секунд. Документ не напечатан. Проверьте, что служба печати "
        "работает, а сервер печати доступен, и напечатайте документ ещё раз."_cp;
    auto printsAgain = [&](int Jobs) {
        EXPECT_EQ(p->Printers(), std::vector<AnsiString>{TPrintQueue::Name});
        EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 2)), "");
        EXPECT_TRUE(WholeJob(queue, 2));
        EXPECT_EQ(queue.JobCount(), Jobs) << "a job broken off reached the queue";
        EXPECT_EQ(SpoolFilesLeft(), std::vector<std::string>{});
    };
    {
        std::optional<TSchedulerStop> stopped;
        AnsiString told;
        const auto handOver = TimeOf([&] {
            try {
                p->BeginDoc();
                FillPage(*p, 1);
                ASSERT_TRUE(stopped.emplace(queue, std::chrono::seconds(90)).Stopped());
                p->EndDoc();
            } catch (const EPrinter& e) {
                told = e.Message;
            }
        });
        EXPECT_LT(handOver, bound);
        EXPECT_EQ(AnsiToUtf8(told), AnsiToUtf8(unanswered + " (принтер «LuvoraPdf»)"_cp + notPrinted));
        EXPECT_FALSE(p->Printing());
    }
    printsAgain(1);
    {
        TSchedulerStop stopped(queue, std::chrono::seconds(90));
        ASSERT_TRUE(stopped.Stopped());
        std::optional<TPrintSystemAct> act(TPrintAct::paPrint);
        std::vector<AnsiString> printers{"?"};
        EXPECT_LT(TimeOf([&] { printers = p->Printers(); }), bound);
        EXPECT_EQ(printers, std::vector<AnsiString>{});
        EXPECT_TRUE(act->Unanswered());
        struct TStep {
            const char* Name;
            std::function<void()> Ask;
        };
        AnsiString told;
        const TStep steps[] = {
            {"the default printer", [&] { EXPECT_EQ(p->PrinterName(), ""); }},
            {"the papers", [&] { EXPECT_FALSE(p->Papers().empty()); }},
            {"a document", [&] { told = PrintPages(*p, 1); }},
        };
        for (const TStep& step : steps) {
            SCOPED_TRACE(step.Name);
            EXPECT_LT(TimeOf(step.Ask), atOnce) << "a question of the act waited again";
        }
        EXPECT_EQ(AnsiToUtf8(told), AnsiToUtf8(unanswered + notPrinted));
        act.reset();
        printers = {"?"};
        EXPECT_GE(TimeOf([&] { printers = p->Printers(); }), std::chrono::milliseconds(CupsQuestionBound()))
            << "the next act was told without asking";
        EXPECT_EQ(printers, std::vector<AnsiString>{});
    }
    printsAgain(2);
}

// A print server that answers the first connections and then stalls, as a
// proxy before a scheduler that stalls: it takes the later connections and
// never answers, or takes none of them (its queue of connections full, as a
// server behind a network that drops them). Whichever of the print
// dialog's and the page set-up's questions it stalls at (the program's own,
// Qt's printer's, the driver description Qt fetches, Qt's dialog's), the
// dialog is told within the bound in the words of its act and does not
// show, or, past the last of its questions, shows. The print dialog's
// printer properties ask again: stalled there, the properties and the
// dialog close and it is told (a server that accepts nothing still answers
// on the connections it took, which the properties ask through). The
// window's timer runs meanwhile.
TEST(PrinterQueueTest, ThePrintDialogsBeforeAStallingPrintServerAreToldWithinTheBound) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    EnsureQtApplication();
    using TClock = std::chrono::steady_clock;
    // The program's own five seconds, which a stall puts to the test; the
    // print system's library reckons when a connection last heard of the
    // print system in whole seconds.
    const auto bound = PatientBound(std::chrono::seconds(5 + 3));
    const std::string unanswered = "Система печати не отвечает: ответа нет дольше 5 секунд. ",
                      advice = "Проверьте, что служба печати работает, а сервер печати доступен, и ";
    struct TCase {
        const char* Name;
        std::function<bool()> Show;
        // The button of the shown dialog that asks again, if any.
        const char* AsksAgain;
        std::string Told;
    };
    {
        // Qt's print support loaded before any clock runs: the dialog shown
        // and closed while the print system answers.
        QTimer closing;
        QObject::connect(&closing, &QTimer::timeout, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
        });
        closing.start(20);
        EXPECT_FALSE(TPrintDialog(nullptr).ShowOnScreen());
    }
    const TCase cases[] = {
        {"the print dialog", [] { return TPrintDialog(nullptr).ShowOnScreen(); }, "properties",
         unanswered + "Документ не напечатан. " + advice + "напечатайте документ ещё раз."},
        {"the page set-up", [] { return TPageSetupDialog(nullptr).ShowOnScreen(); }, nullptr,
         unanswered + "Параметры страницы не открыты. " + advice + "откройте параметры страницы ещё раз."},
    };
    // How many of the questions are at least told, each stalled at in turn:
    // the program's, Qt's printer's and the driver description's where each
    // takes a connection; where no connection is taken, Qt's printer's (the
    // program's takes the one answered), and Qt asks the rest through the
    // connections it keeps as often as it connects again.
    struct TStallCase {
        const char* Name;
        TStall Stall;
        int Told;
    };
    const TStallCase stalls[] = {{"taking connections and never answering", TStall::NeverAnswers, 3},
                                 {"accepting nothing", TStall::AcceptsNothing, 1}};
    for (const auto& [stallName, stall, leastTold] : stalls)
        for (const TCase& c : cases) {
            const char* asksAgain = stall == TStall::NeverAnswers ? c.AsksAgain : nullptr;
            int told = 0;
            bool shown = false, asked = false;
            for (int answered = 1; !shown && answered <= 10; ++answered) {
                SCOPED_TRACE(std::string(c.Name) + ", " + stallName + " after " + std::to_string(answered) +
                             " connections");
                TStallingPrintServer server(queue, answered, std::chrono::seconds(60), stall);
                ASSERT_EQ(server.Problem(), "");
                // A dialog shown asks again, else is closed at once; what
                // stays open past the bound is closed, and the test fails
                // on its time.
                std::vector<TClock::time_point> ticks;
                std::optional<TClock::time_point> askedAt;
                QTimer timer;
                QObject::connect(&timer, &QTimer::timeout, [&] {
                    ticks.push_back(TClock::now());
                    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (!dialog) return;
                    if (askedAt) {
                        if (ticks.back() - *askedAt > bound) dialog->reject();
                        return;
                    }
                    shown = true;
                    auto* button = asksAgain ? dialog->findChild<QAbstractButton*>(asksAgain) : nullptr;
                    if (!button || asked) return dialog->reject();
                    asked = true;
                    askedAt = ticks.back();
                    QTimer::singleShot(0, button, &QAbstractButton::click);
                });
                timer.start(20);
                AnsiString message;
                const TClock::time_point start = TClock::now();
                try {
                    c.Show();
                } catch (const EPrinter& e) {
                    message = e.Message;
                }
                const TClock::time_point end = TClock::now();
                timer.stop();
                // The longest the window went without its timer.
                ticks.insert(ticks.begin(), start);
                ticks.push_back(end);
                TClock::duration still{};
                for (std::size_t i = 1; i < ticks.size(); ++i)
                    still = std::max(still, ticks[i] - ticks[i - 1]);
                // From the question that stalled: the dialog's, or the
                // properties' asked again. A dialog that waited longer
                // waits as long at the next connection: the case ends.
                ASSERT_LT(end - askedAt.value_or(start), bound);
                EXPECT_LT(still, PatientBound(std::chrono::seconds(1)));
                if (!message.empty()) {
                    ++told;
                    EXPECT_EQ(AnsiToUtf8(message), c.Told);
                    EXPECT_TRUE(!shown || asked) << "a dialog of unanswered questions was shown";
                    if (stall == TStall::NeverAnswers) {
                        EXPECT_GE(server.Held(), 1);
                    }
                } else {
                    EXPECT_FALSE(asked)
                        << "the properties asked a print server that stalled, and nothing was told";
                }
            }
            SCOPED_TRACE(std::string(c.Name) + ", " + stallName);
            EXPECT_TRUE(shown) << "the dialog never showed";
            EXPECT_EQ(asked, asksAgain != nullptr);
            EXPECT_GE(told, leastTold);
        }
}

// A print server whose answers come in pieces, with a pause in the middle
// of each, as over a slow network: the print dialog lists the queue whole,
// the dialog taken prints on it rather than nowhere, and the job handed
// over is told taken and comes out whole.
TEST(PrinterQueueTest, ThePrintDialogAndTheJobBeforeAPrintServerThatAnswersInPiecesReachTheQueue) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    EnsureQtApplication();
    TStallingPrintServer server(queue, 0, std::chrono::seconds(60), TStall::AnswersInPieces);
    ASSERT_EQ(server.Problem(), "");
    std::vector<std::string> listed;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer.stop();
        if (auto* printers = dialog->findChild<QComboBox*>("printers"))
            for (int i = 0; i < printers->count(); ++i)
                listed.push_back(printers->itemText(i).toStdString());
        dialog->accept();
    });
    timer.start(20);
    TPrintDialog dialog(nullptr);
    bool taken = false;
    AnsiString told;
    try {
        taken = dialog.ShowOnScreen();
    } catch (const EPrinter& e) {
        told = e.Message;
    }
    timer.stop();
    EXPECT_EQ(AnsiToUtf8(told), "");
    EXPECT_EQ(listed, std::vector<std::string>{TPrintQueue::Name});
    EXPECT_TRUE(taken) << "the print dialog taken printed nowhere";
    EXPECT_EQ(dialog.Settings.PrinterName, TPrintQueue::Name);
    TPrinter* p = Printer();
    p->SetPrinterIndex(p->PrinterIndex());
    told = "";
    try {
        p->BeginDoc();
        p->Canvas()->TextOut(300, 300, "Handed over in pieces");
        p->EndDoc();
    } catch (const EPrinter& e) {
        told = e.Message;
    }
    EXPECT_EQ(AnsiToUtf8(told), "");
    ASSERT_EQ(queue.WaitForJob().rfind("%PDF", 0), 0u) << "the queue wrote no PDF";
    EXPECT_NE(ShellOutput("pdftotext '" + queue.JobFile() + "' -").find("Handed over in pieces"),
              std::string::npos);
    EXPECT_EQ(queue.JobCount(), 1);
}

// A print server that passes the questions and the whole job to the
// scheduler and loses the scheduler's answer to the job: the connection
// goes silent, or closes midway through the answer. The scheduler has the
// job, and the print is told so: sent to the printer, not confirmed, and
// to look at the printer's queue before printing again; never "not
// printed", which would have the user print it twice. The queue prints it
// once. With the server gone the next print is told nothing.
TEST(PrinterQueueTest, AJobWhoseAnswerIsLostAfterTheHandOverIsToldSentAndPrintsOnce) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    p->SetTitle("Motivation report");
    // The program's own five seconds, which the silence puts to the test.
    const auto bound = PatientBound(std::chrono::seconds(5 + 3));
    struct TCase {
        const char* Name;
        TStall Stall;
        std::string Why;
    };
    const TCase cases[] = {
        {"silent after the job", TStall::LosesTheJobsAnswer, "ответа нет дольше 5 секунд"},
        {"closed midway through the answer", TStall::CutsTheJobsAnswer, "связь с ней прервалась до ответа"},
    };
    int jobs = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(queue.JobFile());
        AnsiString told;
        {
            TStallingPrintServer server(queue, 0, std::chrono::seconds(60), c.Stall);
            ASSERT_EQ(server.Problem(), "");
            EXPECT_LT(TimeOf([&] { told = PrintPages(*p, 2); }), bound);
            EXPECT_EQ(server.JobAnswersLost(), 1);
        }
        EXPECT_EQ(
            AnsiToUtf8(told),
            "Документ передан принтеру «LuvoraPdf», но система печати не подтвердила, что приняла его: " +
                c.Why +
                ". Документ может быть уже в очереди печати или напечатан: посмотрите очередь принтера, "
                "прежде чем печатать документ ещё раз.");
        EXPECT_FALSE(p->Printing());
        EXPECT_TRUE(WholeJob(queue, 2)) << "the job the print system was sent did not print";
        EXPECT_EQ(queue.JobCount(), ++jobs) << "the job was not printed once";
        EXPECT_EQ(SpoolFilesLeft(), std::vector<std::string>{});
    }
    std::filesystem::remove(queue.JobFile());
    EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 1)), "");
    EXPECT_TRUE(WholeJob(queue, 1));
    EXPECT_EQ(queue.JobCount(), jobs + 1);
}

namespace {
// An address of this machine's other than the loopback's, and a port on it
// no one listens on ("192.0.2.2:40123"); empty when it has none.
std::string ClosedPortElsewhere() {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return {};
    TScopeGuard freed([interfaces] { ::freeifaddrs(interfaces); });
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK)) continue;
        sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        address.sin_port = 0;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        TScopeGuard closed([fd] { ::close(fd); });
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            continue;
        char host[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
    }
    return {};
}

// A print, the print dialog and the page set-up on P, each told Head, what
// the act did not do, Advice and the act again, within the bound.
void ExpectEachActTold(TPrinter& P, const std::string& Head, const std::string& Advice) {
    auto dialog = [](auto& Dialog) {
        try {
            Dialog.ShowOnScreen();
        } catch (const EPrinter& e) {
            return e.Message;
        }
        return AnsiString();
    };
    struct TAct {
        const char* Name;
        std::function<AnsiString()> Run;
        std::string Told;
    };
    const TAct acts[] = {
        {"a print", [&] { return PrintPages(P, 1); },
         Head + "Документ не напечатан. " + Advice + "напечатайте документ ещё раз."},
        {"the print dialog",
         [&] {
             TPrintDialog print(nullptr);
             return dialog(print);
         },
         Head + "Документ не напечатан. " + Advice + "напечатайте документ ещё раз."},
        {"the page set-up",
         [&] {
             TPageSetupDialog setup(nullptr);
             return dialog(setup);
         },
         Head + "Параметры страницы не открыты. " + Advice + "откройте параметры страницы ещё раз."},
    };
    for (const TAct& act : acts) {
        SCOPED_TRACE(act.Name);
        const auto start = std::chrono::steady_clock::now();
        const AnsiString told = act.Run();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CupsQuestionBound()))
            << "told only after the bound";
        EXPECT_EQ(AnsiToUtf8(told), act.Told);
    }
}
} // namespace

// A print server that cannot be reached: one that resets every
// connection, a name that does not resolve, a port on another address
// that no one listens on. The printers are there and their server does
// not answer: a print, the print dialog and the page set-up each name the
// server and say so, in the words of the act, at once rather than after
// the bound, and say nothing of no printers. This machine's own server
// where nothing listens (its socket or the loopback's port) is a machine
// without a print system: it has no printers, and a print says so.
TEST(PrinterQueueTest, APrintServerThatCannotBeReachedIsNamedAndToldItDoesNotAnswer) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    EnsureQtApplication();
    TPrinter* p = Printer();
    p->SetTitle("Motivation report");
    const std::string elsewhere = ClosedPortElsewhere();
    const std::string check = "Проверьте, что служба печати работает, а сервер печати доступен, и ",
                      checkName = "Проверьте, что имя сервера печати задано верно, а сеть работает, и ";
    struct TCase {
        const char* Name;
        // Points the print clients at the server while what it answers lives.
        std::function<std::shared_ptr<void>()> Point;
        std::string Why, Check;
    };
    auto named = [](const std::string& Server) { return std::make_shared<TPrintServerName>(Server); };
    const TCase cases[] = {
        {"resetting every connection",
         [&] {
             return std::make_shared<TStallingPrintServer>(queue, 0, std::chrono::seconds(60),
                                                           TStall::ResetsConnections);
         },
         "соединение с ним обрывается", check},
        {"a name that does not resolve", [&] { return named("luvora-print-server.invalid"); },
         "его имя не найдено в сети", checkName},
        {"no one listening on another address", [&] { return named(elsewhere); },
         "соединиться с ним не удаётся", check},
    };
    // A dialog shown (the print dialog, the PDF file's of a machine without
    // printers) is closed at once: the act then tells nothing.
    QTimer closing;
    QObject::connect(&closing, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    closing.start(20);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Why == "соединиться с ним не удаётся" && elsewhere.empty()) continue;
        const std::shared_ptr<void> pointed = c.Point();
        const std::string server = std::getenv("CUPS_SERVER");
        const std::string head = "Сервер печати «" + server + "» не отвечает: " + c.Why + ". ";
        ExpectEachActTold(*p, head, c.Check);
        EXPECT_FALSE(p->Printing());
    }
    TTempFolder folder;
    for (const std::string& own : {folder.Path() + "cups.sock", std::string("localhost:1")}) {
        SCOPED_TRACE(own);
        TPrintServerName nobody(own);
        EXPECT_EQ(
            AnsiToUtf8(PrintPages(*p, 1)),
            "В системе нет ни одного принтера. Чтобы напечатать документ, выберите в окне печати файл PDF.");
    }
    EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 1)), "");
    EXPECT_TRUE(WholeJob(queue, 1));
}

// A print server that answers every request with an HTTP refusal: one
// that asks for a password, one whose policy admits other machines only,
// an address without a print service, one down for now. A print, the print
// dialog and the page set-up each name the server and its refusal in the
// words of the act, at once, and none takes it for a machine without
// printers: no dialog of a PDF file stands in for the printer. Nothing
// reaches the queue; with the server gone the next print prints.
TEST(PrinterQueueTest, APrintServerThatRefusesIsNamedWithItsRefusal) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    EnsureQtApplication();
    TPrinter* p = Printer();
    p->SetTitle("Motivation report");
    const std::string admin =
        "Попросите администратора сервера печати разрешить печать с этого компьютера и ";
    struct TCase {
        int Status;
        // What the refusal means, and what to do before the act again.
        std::string Why, Advice;
    };
    const TCase cases[] = {
        {401, "нужен вход по имени и паролю", admin},
        {403, "доступ запрещён", admin},
        {404, "служба печати по этому адресу не найдена",
         "Проверьте, что адрес сервера печати задан верно, и "},
        {503, "служба печати временно недоступна", "Подождите немного и "},
    };
    // The PDF file's dialog comes through the seam; a dialog of Qt's (the
    // print dialog, the page set-up) is closed at once.
    TScriptedDialogs dialogs;
    QTimer closing;
    QObject::connect(&closing, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    closing.start(20);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        TStallingPrintServer server(queue, 0, std::chrono::seconds(60), TStall::Refuses, c.Status);
        ASSERT_EQ(server.Problem(), "");
        const std::string head = "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) +
                                 "» отвечает отказом: " + c.Why + " (HTTP " + std::to_string(c.Status) +
                                 "). ";
        ExpectEachActTold(*p, head, c.Advice);
        EXPECT_GE(server.Refused(), 3) << "the server was not asked";
        EXPECT_FALSE(p->Printing());
    }
    EXPECT_TRUE(dialogs.DialogLog.empty()) << "the PDF file's dialog in place of the printer";
    EXPECT_EQ(queue.JobCount(), 0);
    EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 1)), "");
    EXPECT_TRUE(WholeJob(queue, 1));
}

// The job's own request refused by the print server with an HTTP status,
// every question before it answered: the refusal is told with the server,
// the printer and the status for what it is, as a refused question is,
// never as a print service that is down nor as options the printer does
// not take; a server asking for a password is told so, with no password
// asked. No job reaches the queue; with the server gone the next print
// prints.
TEST(PrinterQueueTest, AJobsRequestRefusedByThePrintServerIsToldWithItsStatus) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    p->SetTitle("Motivation report");
    const std::string admin =
                          "Попросите администратора сервера печати разрешить печать с этого компьютера и ",
                      address =
                          "Проверьте, что адрес сервера печати задан верно, а служба печати работает, и ";
    struct TCase {
        int Status;
        // What the refusal means, and what to do before the print again.
        std::string Why, Advice;
    };
    const TCase cases[] = {
        {400, "сервер не понял запрос", address},
        {401, "нужен вход по имени и паролю", admin},
        {403, "доступ запрещён", admin},
        {404, "служба печати по этому адресу не найдена",
         "Проверьте, что адрес сервера печати задан верно, и "},
        {405, "сервер не принимает такой запрос по этому адресу", address},
        {500, "ошибка на сервере", address},
        {503, "служба печати временно недоступна", "Подождите немного и "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        TStallingPrintServer server(queue, 0, std::chrono::seconds(60), TStall::RefusesTheJob, c.Status);
        ASSERT_EQ(server.Problem(), "");
        EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 1)), "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) +
                                                     "» отвечает отказом (принтер «LuvoraPdf»): " + c.Why +
                                                     " (HTTP " + std::to_string(c.Status) +
                                                     "). Документ не напечатан. " + c.Advice +
                                                     "напечатайте документ ещё раз.");
        EXPECT_EQ(server.Refused(), 1);
        EXPECT_FALSE(p->Printing());
    }
    EXPECT_EQ(queue.JobCount(), 0);
    EXPECT_EQ(AnsiToUtf8(PrintPages(*p, 1)), "");
    EXPECT_TRUE(WholeJob(queue, 1));
}

// A printer chosen by name that the system's list does not hold is gone
// from the system only where the print system gave its list; a server that
// refuses the list or breaks off every connection is named with what it
// did, and the printer with it.
TEST(PrinterQueueTest, APrinterChosenIsToldGoneOnlyWhereTheSystemsListLacksIt) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    struct TCase {
        const char* Name;
        // The server in front of the scheduler while the printer is chosen;
        // none for the scheduler itself.
        std::optional<TStall> Stall;
        const char* Printer;
        std::string Told; // after the server's name, when there is one
    };
    const TCase cases[] = {
        {"a list without it",
         {},
         "Removed",
         "Принтер «Removed» больше не найден в системе: выберите другой принтер или печать в файл PDF."},
        {"a list refused", TStall::Refuses, TPrintQueue::Name,
         "» отвечает отказом (принтер «LuvoraPdf»): доступ запрещён (HTTP 403). Документ не напечатан. "
         "Попросите "
         "администратора сервера печати разрешить печать с этого компьютера и напечатайте документ ещё раз."},
        {"every connection broken off", TStall::ResetsConnections, TPrintQueue::Name,
         "» не отвечает (принтер «LuvoraPdf»): соединение с ним обрывается. Документ не напечатан. "
         "Проверьте, что "
         "служба печати работает, а сервер печати доступен, и напечатайте документ ещё раз."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<TStallingPrintServer> server;
        if (c.Stall) server.emplace(queue, 0, std::chrono::seconds(60), *c.Stall);
        const std::string expected =
            server ? "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) + c.Told : c.Told;
        std::string told;
        try {
            p->SetPrinterName(c.Printer);
        } catch (const EPrinter& e) {
            told = AnsiToUtf8(e.Message);
        }
        EXPECT_EQ(told, expected);
    }
    p->SetPrinterName(TPrintQueue::Name);
    EXPECT_EQ(p->PrinterName(), TPrintQueue::Name);
    p->SetPrinterIndex(-1);
}

// A print server that asks for a password, before a program started from
// a terminal: the program asks for none there (the terminal would hold
// the question until someone typed one) and the refusal is told at once,
// not a print system that does not answer.
TEST(PrinterQueueDeathTest, APrintServerAskingForAPasswordIsToldAtOnceAndNothingIsAskedAtTheTerminal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        TPrintQueue queue;
        if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    }
    EXPECT_EXIT(
        {
            int result = 1;
            {
                // A session of its own whose terminal nobody types into.
                const int terminal = ::setsid() < 0 ? -1 : ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
                const bool own = terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0 &&
                                 ::open(::ptsname(terminal), O_RDWR | O_CLOEXEC) >= 0;
                TPrintQueue queue;
                TStallingPrintServer server(queue, 0, std::chrono::seconds(60), TStall::Refuses, 401);
                TPrinter* p = Printer();
                p->SetTitle("Motivation report");
                const std::string told = AnsiToUtf8(PrintPages(*p, 1));
                const std::string refused = "Сервер печати «" + std::string(std::getenv("CUPS_SERVER")) +
                                            "» отвечает отказом: нужен вход по имени и паролю (HTTP 401). "
                                            "Документ не напечатан. ";
                char asked[256] = "";
                ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
                const ssize_t n = ::read(terminal, asked, sizeof asked - 1);
                std::fprintf(stderr, "terminal %d, told the refusal %d, asked \"%s\"\ntold: %s\n", own,
                             told.rfind(refused, 0) == 0, n > 0 ? asked : "", told.c_str());
                result = 0;
            }
            // The print system's thread may be left waiting for a password.
            std::fflush(stderr);
            std::quick_exit(result);
        },
        ::testing::ExitedWithCode(0), "terminal 1, told the refusal 1, asked \"\"");
}

// How the job is printed reaches the print system with it: collated copies
// (the print system makes them), the paper by its name (one of its own size
// by its size), pages already turned (which it must not turn again), and
// both sides only where the queue prints them (a raw queue does not). The
// options the print dialog chose go with them.
TEST(PrinterQueueTest, AJobCarriesItsCopiesPaperTurnAndSides) {
    TPrintQueue queue;
    if (!queue.Problem().empty()) GTEST_SKIP() << queue.Problem();
    TPrinter* p = Printer();
    ASSERT_EQ(p->PrinterName(), TPrintQueue::Name) << "this process asked another print scheduler first";
    const TPrintSettings saved = p->PrintSettings();
    TScopeGuard restored([&] { p->ApplyPrintSettings(saved); });
    ASSERT_TRUE(p->Capabilities() & pcCopies) << "the print system makes a queue's copies";
    struct TCase {
        const char* Name;
        std::function<void(TPrintSettings&)> Choose;
        std::map<std::string, std::string> Job; // "": the job has none
    };
    const TCase cases[] = {
        {"two copies collated",
         [](TPrintSettings& s) {
             s.Copies = 2;
             s.Collate = true;
         },
         {{"copies", "2"}, {"Collate", "true"}, {"media", "A4"}, {"landscape", ""}}},
        {"three copies left to the printer",
         [](TPrintSettings& s) { s.Copies = 3; },
         {{"copies", "3"}, {"Collate", ""}}},
        {"A5 turned",
         [](TPrintSettings& s) {
             s.PaperWidth = 14800;
             s.PaperHeight = 21000;
             s.Orientation = TPrinterOrientation::poLandscape;
         },
         {{"media", "A5"}, {"landscape", "false"}, {"copies", ""}}},
        {"a paper of its own size",
         [](TPrintSettings& s) {
             s.PaperWidth = 12000;
             s.PaperHeight = 18000;
         },
         {{"media", "Custom.120x180mm"}}},
        {"both sides on a queue that prints one",
         [](TPrintSettings& s) {
             s.Duplex = TPrinterDuplex::pdLongSide;
             s.PrintSystemOptions = {{"job-billing", "Отдел кадров"}, {"number-up", "2"}};
         },
         {{"sides", "one-sided"}, {"job-billing", "Отдел кадров"}, {"number-up", "2"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrintSettings chosen = saved;
        c.Choose(chosen);
        p->ApplyPrintSettings(chosen);
        std::filesystem::remove(queue.JobFile());
        ASSERT_EQ(AnsiToUtf8(PrintPages(*p, 1)), "");
        ASSERT_TRUE(WholeJob(queue, 1));
        std::map<std::string, std::string> job = queue.JobAttributes();
        for (const auto& [name, value] : c.Job)
            EXPECT_EQ(job[name], value) << name;
    }
}

TEST(PrinterTest, TheRecordingPrinterStandsInForThePrinterAndKeepsItsPages) {
    TPrinter* system = Printer();
    {
        TRecordingPrinter p;
        EXPECT_EQ(Printer(), &p);
        p.Names = {"Office laser", "Reception"};
        p.Border = {100, 50, 100, 50};
        EXPECT_EQ(p.PrinterName(), "Office laser");
        p.SetPrinterName("Reception");
        EXPECT_EQ(p.PrinterIndex(), 1);
        EXPECT_EQ(p.PageWidth(), 4961 - 200);
        EXPECT_EQ(p.PhysicalHeight(), 7016);
        EXPECT_EQ(p.PhysicalOffsetX(), 100);
        p.SetOrientation(TPrinterOrientation::poLandscape);
        EXPECT_EQ(p.PageWidth(), 7016 - 200);
        p.SetPaperSize(14800, 21000); // A5
        EXPECT_EQ(p.PhysicalWidth(), 4961);
        EXPECT_EQ(p.PhysicalHeight(), 3496);

        p.SetTitle("Report");
        p.SetCopies(2);
        p.SetCollate(true);
        p.BeginDoc();
        TCanvas* c = p.Canvas();
        EXPECT_EQ(c->PixelsPerInch(), 600);
        c->Font()->SetSize(10);
        EXPECT_EQ(c->Font()->Height(), -83);
        EXPECT_EQ(c->TextWidth("ab"), 2 * 50) << "fixed metrics scaled to the resolution";
        c->TextOut(10, 20, "one");
        p.NewPage();
        c->TextOut(10, 20, "two");
        p.EndDoc();
        EXPECT_EQ(p.Log,
                  (std::vector<AnsiString>{"BeginDoc 'Report' copies=2 collate", "NewPage", "EndDoc"}));
        ASSERT_EQ(p.Pages.size(), 2u);
        EXPECT_EQ(p.Pages[0], (std::vector<AnsiString>{"Text 10,20 'one' font=Tahoma,-83, color=FF000008"}));
        EXPECT_EQ(p.Pages[1].size(), 1u);
    }
    EXPECT_EQ(Printer(), system);
}

// How the job is printed goes with the printer's settings; the print
// system's options belong to the printer they were chosen for, so a job on
// another one (the default moved, another chosen) goes without them.
TEST(PrinterTest, ThePrintSystemsOptionsGoOnlyWithThePrinterTheyWereChosenFor) {
    TRecordingPrinter p;
    p.Names = {"Office laser", "Reception"};
    TPrintSettings chosen = p.PrintSettings();
    EXPECT_EQ(chosen.Duplex, TPrinterDuplex::pdDevice);
    EXPECT_EQ(chosen.ColorMode, TPrinterColorMode::cmDevice);
    chosen.Duplex = TPrinterDuplex::pdLongSide;
    chosen.ColorMode = TPrinterColorMode::cmGrayscale;
    chosen.Reverse = true;
    chosen.PrintSystemOptions = {{"number-up", "2"}, {"job-billing", "Отдел кадров"}};
    p.ApplyPrintSettings(chosen);
    TPrintSettings read = p.PrintSettings();
    EXPECT_EQ(read.Duplex, TPrinterDuplex::pdLongSide);
    EXPECT_EQ(read.ColorMode, TPrinterColorMode::cmGrayscale);
    EXPECT_TRUE(read.Reverse);
    EXPECT_EQ(read.PrintSystemOptions, chosen.PrintSystemOptions);

    p.Names = {"Reception", "Office laser"};
    EXPECT_EQ(p.PrinterName(), "Reception");
    EXPECT_TRUE(p.PrintSystemOptions().empty()) << "the options of the printer that was the default";
    EXPECT_EQ(p.Duplex(), TPrinterDuplex::pdLongSide);
    p.SetPrinterName("Office laser");
    EXPECT_EQ(p.PrintSystemOptions(), chosen.PrintSystemOptions);
}
