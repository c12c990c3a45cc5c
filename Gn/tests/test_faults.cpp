// What the save and the load do when the disk, the folder, the template or the file
// itself lets them down: the user is told, and no good file is lost or left half-made.
#include "Gn/tests/ProfileWindowTest.h"
#include "tests/Injected.h"
#include "tests/TestPaths.h"

#include "report/Report.h"
#include "report/xlsx/Package.h"

#include <QFileInfo>

#include <climits>
#include <iterator>
#include <map>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// ---- Faults made for the test, also when it runs as root ------------------------

#if defined(__linux__)
bool IsRoot() { return geteuid() == 0; }

// Mounts made here live in a mount namespace of this thread alone: nobody else sees
// them, and they go with the test process however it ends.
bool PrivateMounts()
{
    static const bool ok = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

// A small tmpfs over `path`.
class Tmpfs {
public:
    Tmpfs(const QString& path, int kib) : path_(QFile::encodeName(path))
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        ok_ = PrivateMounts() && mount("orglist-test", path_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~Tmpfs()
    {
        if (ok_)
            umount2(path_.constData(), MNT_DETACH);
    }
    bool ok() const { return ok_; }
    bool remountReadOnly()
    {
        return ok_ && mount("orglist-test", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray path_;
    bool ok_ = false;
};

// chattr +i / -i: not even root may change, replace or add to what is immutable.
bool SetImmutable(const QString& path, bool on)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// File access as an ordinary user (nobody) for as long as it lives: root reads and
// writes past every permission bit, an ordinary user does not. Only this thread.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (!IsRoot())
            return;
        setfsgid(kNobody);
        setfsuid(kNobody);
        ok_ = setfsuid(uid_t(-1)) == int(kNobody);  // -1 changes nothing and tells the current one
    }
    ~AsOrdinaryUser()
    {
        if (IsRoot()) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    bool ok() const { return ok_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool ok_ = true;
};
#else
bool IsRoot() { return false; }
class Tmpfs {
public:
    Tmpfs(const QString&, int) {}
    bool ok() const { return false; }
    bool remountReadOnly() { return false; }
};
bool SetImmutable(const QString&, bool) { return false; }
class AsOrdinaryUser {
public:
    bool ok() const { return true; }
};
#endif

const char* kNoMount = "needs root to mount a small tmpfs of its own";

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

void Write(const QString& path, const QByteArray& bytes) { PutFile(path, bytes); }

const QString kPf = QStringLiteral("4_Ромашка_2019_1 полугодие .pf");
const QString kPdf = QStringLiteral("4_Ромашка_2019_1 полугодие .pdf");
const QString kSaved = QStringLiteral("Сохранен файл: \n\r") + kPf;

// Every save fault starts from a profile saved once (its .pf and .pdf in the folder)
// and the address changed since, so that a save that got through would show.
class SaveFaults : public ProfileWindowTest {
protected:
    void SetUp() override
    {
        ProfileWindowTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
        out = dir.filePath(QStringLiteral("out"));
        // As root the folder is a small file system of its own, so that a fault can
        // take all of it, and whatever the test leaves goes with the unmount.
        if (IsRoot())
            tmpfs = std::make_unique<Tmpfs>(out, 2048);
        ASSERT_TRUE(QDir::setCurrent(out));
        OpenWindow();
        FillEverything();
        Click(Button("BtnSavePr"));
        ASSERT_EQ(dialogs.texts(), QStringList{kSaved});
        pf = FileBytes(kPf);
        pdf = FileBytes(kPdf);
        ASSERT_EQ(pf.size(), 14532);
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        Type(Edit("Ed_adr"), QStringLiteral("629800, ул. Новая, д. 2"));
        dialogs.clear();
    }
    void TearDown() override
    {
        QDir::setCurrent(dir.path());
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            (*it)();
        tmpfs.reset();
        ProfileWindowTest::TearDown();
    }

    bool Mounted() const { return tmpfs && tmpfs->ok(); }

    // No one may write to `path`, root included: the write bits go and, for root, the
    // file or folder becomes immutable.
    bool DenyWrite(const QString& path)
    {
#ifdef _WIN32
        // Windows keeps a read-only folder writable: the attribute only marks it.
        if (QFileInfo(path).isDir())
            return false;
#endif
        const QFile::Permissions was = QFile::permissions(path);
        QFile::setPermissions(path,
                              was & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
        undo.push_back([path, was] { QFile::setPermissions(path, was); });
        if (!IsRoot())
            return true;
        if (!SetImmutable(path, true))
            return false;
        undo.push_back([path] { SetImmutable(path, false); });
        return true;
    }

    // The save stopped with the system's error naming the profile file; the previous
    // profile as it was, byte for byte, and nothing else left in the folder.
    void ExpectRefused(const QStringList& entries)
    {
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.shown[0].kind, Shown::Error);
        EXPECT_TRUE(dialogs.shown[0].text.contains(kPf)) << dialogs.shown[0].text.toStdString();
        const QString& text = dialogs.shown[0].text;
        EXPECT_GT(text.mid(text.indexOf(kPf) + kPf.size()).size(), 5) << "the system's reason follows the name";
        EXPECT_EQ(FileBytes(kPf), pf);
        EXPECT_EQ(Entries(out), Sorted(entries));
    }

    // The save went through although the report could not be written.
    void ExpectSavedWithoutReport()
    {
        EXPECT_EQ(dialogs.texts(), QStringList{kSaved});
        const QByteArray now = FileBytes(kPf);
        EXPECT_EQ(now.size(), 14532);
        EXPECT_NE(now, pf);
        EXPECT_EQ(Entries(out), Sorted({kPdf, kPf}));
    }

    // A template of our own beside a program folder of our own.
    QString UseTemplate(const QByteArray& bytes)
    {
        const QString folder = dir.filePath(QStringLiteral("prog/Template_rep"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Template_rep.xltx");
        QFile::remove(path);
        Write(path, bytes);
        w->ProgramFolder = dir.filePath(QStringLiteral("prog"));
        return path;
    }
    static QByteArray ShippedTemplate()
    {
        return FileBytes(BinaryPath(QStringLiteral("Template_rep/Template_rep.xltx")));
    }

    QString out;
    QByteArray pf, pdf;
    std::unique_ptr<Tmpfs> tmpfs;
    std::vector<std::function<void()>> undo;
};

}  // namespace

// ---- The profile file cannot be written ----------------------------------------------

TEST_F(SaveFaults, ReadOnlyProfileIsKept)
{
    if (!DenyWrite(kPf))
        GTEST_SKIP() << "this file system cannot make a file immutable (chattr +i), and root writes past the mode bits";
    Click(Button("BtnSavePr"));
    ExpectRefused({kPdf, kPf});
}

TEST_F(SaveFaults, UnwritableFolderKeepsBothFiles)
{
    if (!DenyWrite(out))
        GTEST_SKIP()
            << "this file system cannot make a folder immutable (chattr +i), and root writes past the mode bits; "
               "on Windows only an access list closes a folder";
    Click(Button("BtnSavePr"));
    ExpectRefused({kPdf, kPf});
    EXPECT_EQ(FileBytes(kPdf), pdf);
}

TEST_F(SaveFaults, ReadOnlyFileSystemKeepsBothFiles)
{
    if (!Mounted())
        GTEST_SKIP() << kNoMount;
    ASSERT_TRUE(tmpfs->remountReadOnly());
    Click(Button("BtnSavePr"));
    ExpectRefused({kPdf, kPf});
    EXPECT_EQ(FileBytes(kPdf), pdf);
}

TEST_F(SaveFaults, FullDiskKeepsBothFilesAndLeavesNoTemporaryFile)
{
    if (!Mounted())
        GTEST_SKIP() << kNoMount;
    {
        QFile filler(QStringLiteral("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray chunk(4096, 'x');
        while (filler.write(chunk) == chunk.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
    }
    Click(Button("BtnSavePr"));
    ExpectRefused({kPdf, kPf, QStringLiteral("filler")});
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(QStringLiteral(": на диске нет места.")))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(FileBytes(kPdf), pdf);

    // Room made again: the next save goes through.
    ASSERT_TRUE(QFile::remove(QStringLiteral("filler")));
    dialogs.clear();
    Click(Button("BtnSavePr"));
    ExpectSavedWithoutReport();
    EXPECT_TRUE(FileBytes(kPdf).startsWith("%PDF"));
}

#ifndef _WIN32
// Links planted in the folder the files go to: the save writes neither through them
// nor over what they point to, and the report of the unsaved entries is not left
// beside the old profile.
TEST_F(SaveFaults, LinksInPlaceOfTheFilesAreNotFollowed)
{
    const QString outside = dir.filePath(QStringLiteral("precious"));
    Write(outside, "someone else's file");
    struct Case {
        QString linked;
        bool saved;  // the report's link only costs the report
    };
    for (const Case& c : {Case{kPf, false}, Case{kPdf, true}}) {
        SCOPED_TRACE(c.linked.toStdString());
        const QByteArray before = FileBytes(c.linked == kPf ? kPdf : kPf);
        ASSERT_TRUE(QFile::remove(c.linked));
        ASSERT_TRUE(QFile::link(outside, c.linked));
        dialogs.clear();
        Click(Button("BtnSavePr"));
        if (c.saved) {
            EXPECT_EQ(dialogs.texts(), QStringList{kSaved});
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].kind, Shown::Error);
            EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("символическая ссылка")))
                << dialogs.shown[0].text.toStdString();
            EXPECT_EQ(FileBytes(kPdf), before) << "the old report stays with the old profile";
        }
        EXPECT_EQ(FileBytes(outside), "someone else's file");
        EXPECT_EQ(QFileInfo(c.linked).symLinkTarget(), outside);
        EXPECT_EQ(Entries(out), Sorted({kPdf, kPf}));
        ASSERT_TRUE(QFile::remove(c.linked));
        Write(c.linked, c.linked == kPf ? pf : pdf);
    }
}

// Run by the next test under strace: one save, the dialogs it showed printed.
TEST_F(SaveFaults, ChildSaveUnderAFault)
{
    if (!InInjectedChild())
        GTEST_SKIP() << "run by SaveFaults.AFailedFlushIsNoSave";
    Click(Button("BtnSavePr"));
    for (const QString& t : dialogs.texts())
        printf("[%s]\n", qPrintable(t));
    if (FileBytes(kPf) == pf && FileBytes(kPdf) == pdf && Entries(out) == Sorted({kPdf, kPf}))
        printf("[both files as they were]\n");
}

// A flush that fails (a full network share says so only then) is no save: the old
// files stay, and the window says why instead of «Сохранен файл».
TEST_F(SaveFaults, AFailedFlushIsNoSave)
{
    if (!CanInjectFaults())
        GTEST_SKIP() << "no strace";
    const InjectedRun r = RunWithInjectedFault(
        QStringLiteral("SaveFaults.ChildSaveUnderAFault"),
        QStringLiteral("fdatasync:error=EDQUOT:when=3+"));  // after the set-up's save
    EXPECT_TRUE(r.output.contains(QStringLiteral(": превышена квота на диске.]"))) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("Сохранен файл")));
    EXPECT_TRUE(r.output.contains(QStringLiteral("[both files as they were]")));
}
#endif

TEST_F(SaveFaults, FolderInPlaceOfTheProfileIsLeftAlone)
{
    ASSERT_TRUE(QFile::remove(kPf));
    ASSERT_TRUE(QDir(out).mkdir(kPf));
    Click(Button("BtnSavePr"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, Shown::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(kPf));
    EXPECT_TRUE(QFileInfo(kPf).isDir());
    EXPECT_TRUE(Entries(kPf).isEmpty());
    EXPECT_EQ(Entries(out), Sorted({kPdf, kPf}));
}

// ---- The report cannot be written: no word of it, the profile saved --------------------

TEST_F(SaveFaults, FolderInPlaceOfTheReport)
{
    ASSERT_TRUE(QFile::remove(kPdf));
    ASSERT_TRUE(QDir(out).mkdir(kPdf));
    Click(Button("BtnSavePr"));
    ExpectSavedWithoutReport();
    EXPECT_TRUE(QFileInfo(kPdf).isDir());
    EXPECT_TRUE(Entries(kPdf).isEmpty());
}

TEST_F(SaveFaults, ReadOnlyReportIsKept)
{
    if (!DenyWrite(kPdf))
        GTEST_SKIP() << "this file system cannot make a file immutable (chattr +i), and root writes past the mode bits";
    Click(Button("BtnSavePr"));
    ExpectSavedWithoutReport();
    EXPECT_EQ(FileBytes(kPdf), pdf);
}

TEST_F(SaveFaults, ReportHeldOpenByAViewer)
{
    // Here an open file does not lock its name: the viewer keeps reading the whole old
    // report while the save puts the new one in its place.
    QFile viewer(kPdf);
    ASSERT_TRUE(viewer.open(QIODevice::ReadOnly));
    Click(Button("BtnSavePr"));
    ExpectSavedWithoutReport();
    EXPECT_EQ(viewer.readAll(), pdf);
    EXPECT_TRUE(FileBytes(kPdf).startsWith("%PDF"));
}

// ---- The template cannot be read ---------------------------------------------------------

TEST_F(SaveFaults, BrokenTemplateStopsTheSaveBeforeAnyFile)
{
    std::vector<xlsx::Part> notABook{{QStringLiteral("hello.txt"), "Привет"}};
    QByteArray notABookZip;
    ASSERT_FALSE(xlsx::WritePackage(notABook, notABookZip));
    std::vector<xlsx::Part> spoiled;
    ASSERT_FALSE(xlsx::ReadPackage(ShippedTemplate(), spoiled));
    for (xlsx::Part& p : spoiled)
        if (p.name == QLatin1String("xl/workbook.xml"))
            p.data = "<workbook><sheets><sheet name=";
    QByteArray spoiledZip;
    ASSERT_FALSE(xlsx::WritePackage(spoiled, spoiledZip));

    const QString notExcel = QStringLiteral("«Template_rep.xltx»: Файл не является книгой Excel: ");
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;  // the library's text, or its beginning where the zip reader adds its own
        bool exact;
    } cases[] = {
        {"garbage", QByteArray("\x89\x00\xFF garbage", 11).repeated(50), notExcel, false},
        {"empty file", QByteArray(), notExcel, false},
        {"zip that is no workbook", notABookZip, notExcel + QStringLiteral("нет части [Content_Types].xml"), true},
        {"workbook part cut off", spoiledZip,
         QStringLiteral("«Template_rep.xltx»: Ошибка XML в части «xl/workbook.xml»"), false},
        {"template cut in half", ShippedTemplate().left(ShippedTemplate().size() / 2), notExcel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseTemplate(c.bytes);
        dialogs.clear();
        Click(Button("BtnSavePr"));
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.shown[0].kind, Shown::Error);
        if (c.exact)
            EXPECT_EQ(dialogs.shown[0].text, c.message);
        else
            EXPECT_TRUE(dialogs.shown[0].text.startsWith(c.message)) << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(FileBytes(kPf), pf);
        EXPECT_EQ(FileBytes(kPdf), pdf);
        EXPECT_EQ(Entries(out), Sorted({kPdf, kPf}));
        EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("prog/Template_rep/Template_rep.xltx"))), c.bytes);
    }
}

TEST_F(SaveFaults, UnreadableTemplateStopsTheSave)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows only an access list makes a file unreadable, and wine does not enforce them";
#endif
    const QString path = UseTemplate(ShippedTemplate());
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    // An ordinary user must reach the file to be refused by it.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    for (const QString& d :
         {dir.path(), dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("prog/Template_rep"))})
        ASSERT_TRUE(QFile::setPermissions(d, open));
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        Click(Button("BtnSavePr"));
    }
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.shown[0].kind, Shown::Error);
    EXPECT_TRUE(
        dialogs.shown[0].text.startsWith(QStringLiteral("Не удалось открыть файл «") + path + QStringLiteral("»: ")))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(FileBytes(kPf), pf);
    EXPECT_EQ(FileBytes(kPdf), pdf);
    EXPECT_EQ(Entries(out), Sorted({kPdf, kPf}));
}

TEST_F(SaveFaults, FolderNamedAsTheTemplateCountsAsMissing)
{
    QDir().mkpath(dir.filePath(QStringLiteral("prog/Template_rep/Template_rep.xltx")));
    w->ProgramFolder = dir.filePath(QStringLiteral("prog"));
    Click(Button("BtnSavePr"));
    EXPECT_EQ(dialogs.texts(), (QStringList{kMsgNoTemplate, kSaved}));
    EXPECT_NE(FileBytes(kPf), pf);
    EXPECT_EQ(FileBytes(kPdf), pdf);
    EXPECT_EQ(Entries(out), Sorted({kPdf, kPf}));
}

// ---- Loading -----------------------------------------------------------------------------

namespace {

// Everything of the window that a rejected file must leave as it was.
struct WindowState {
    Profile form;
    std::map<QString, bool> enabled;
    bool innRed = false;
    int page = -1;
};

WindowState StateOf(const TFrmGn& w)
{
    WindowState s{w.snapshot(),
                  {},
                  TFrmGn::IsFlagged(Find<QLineEdit>(w, "Ed_inn")),
                  Find<QTabWidget>(w, "PCtrl")->currentIndex()};
    for (const QWidget* c : w.findChildren<QWidget*>())
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")))
            s.enabled[c->objectName()] = c->isEnabled();
    return s;
}

// A current-layout profile that loads without a word.
RawProfile GoodProfile()
{
    RawProfile p;
    p.sign(3);
    p.text(Cur::Inn, "1234567894");
    p.text(Cur::Name, ToWin1251(QStringLiteral("Ромашка")));
    p.i32(Cur::Year, 2019);
    return p;
}

QByteArray Resized(const QByteArray& b, int size)
{
    if (size <= b.size())
        return b.left(size);
    return b + QByteArray(size - b.size(), 'Z');
}

class LoadFaults : public ProfileWindowTest {
protected:
    void SetUp() override
    {
        ProfileWindowTest::SetUp();
        OpenWindow();
        FillEverything();
        Type(Edit("Ed_inn"), QStringLiteral("1234567895"));
        Focus(Edit("Ed_name"));  // the INN rule turns it red
        ASSERT_TRUE(TFrmGn::IsFlagged(Edit("Ed_inn")));
        ShowPage(Page("TabSheet3"));
        Load(QString());  // cancelled: the focus is on the button from now on
        before = StateOf(*w);
    }

    QString Put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        Write(path, bytes);
        return path;
    }

    void Load(const QString& path)
    {
        dialogs.clear();
        dialogs.openFiles.clear();
        if (!path.isEmpty())
            dialogs.openFiles << path;
        Click(Button("BtnLoadPr"));
    }

    void ExpectWindowAsBefore()
    {
        const WindowState now = StateOf(*w);
        EXPECT_EQ(now.form, before.form);
        EXPECT_EQ(now.enabled, before.enabled);
        EXPECT_EQ(now.innRed, before.innRed);
        EXPECT_EQ(now.page, before.page);
    }

    // The system's error naming the file, and the window as it was.
    void ExpectOpenError(const QString& path)
    {
        ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.shown[1].kind, Shown::Error);
        EXPECT_TRUE(dialogs.shown[1].text.contains(QFileInfo(path).fileName())) << dialogs.shown[1].text.toStdString();
        ExpectWindowAsBefore();
    }

    // Loaded without a word but the open dialog.
    void ExpectLoadedQuietly() { EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join(u'|').toStdString(); }

    WindowState before;
};

}  // namespace

TEST_F(LoadFaults, RejectedFilesLeaveTheWindowAsItWas)
{
    const QByteArray good = GoodProfile().bytes;
    auto withSignature = [&](const QByteArray& sig, int len) {
        RawProfile p = GoodProfile();
        p.text(1, sig);
        p.u8(1, uint8_t(len));
        return p.bytes;
    };
    auto withVersion = [&](int size, uint8_t v) {
        RawProfile p(size);
        p.sign(v);
        return p.bytes;
    };
    const QByteArray sig = ToWin1251(QStringLiteral("ОРГЛИСТ"));
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty.pf", QByteArray(), kMsgLoadError},
        {"100.pf", good.left(100), kMsgLoadError},
        {"14399.pf", good.left(14399), kMsgLoadError},
        {"other.pf", withSignature(ToWin1251(QStringLiteral("ОРГЛИСX")), 7), kMsgNotProfile},
        {"longer.pf", withSignature(sig + '!', 8), kMsgNotProfile},
        {"len255.pf", withSignature(sig, 255), kMsgNotProfile},  // the length byte claims more than the field holds
        {"shorter.pf", withSignature(sig, 6), kMsgNotProfile},
        {"text.pf", QByteArray("ОРГЛИСТ ОРГЛИСТ\n").repeated(1000), kMsgNotProfile},
        {"v0.pf", withVersion(14532, 0), kMsgBadVersion},
        {"v1.pf", withVersion(14532, 1), kMsgBadVersion},
        {"v4.pf", withVersion(14532, 4), kMsgBadVersion},
        {"v255.pf", withVersion(20000, 255), kMsgBadVersion},
        {"old-v4.pf", withVersion(14400, 4), kMsgBadVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Put(QString::fromUtf8(c.name), c.bytes));
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[1], (Shown{Shown::Message, c.message}));
        ExpectWindowAsBefore();
    }
}

TEST_F(LoadFaults, FilesThatCannotBeOpened)
{
    {
        SCOPED_TRACE("a folder chosen");
        const QString folder = dir.filePath(QStringLiteral("папка.pf"));
        ASSERT_TRUE(QDir().mkdir(folder));
        Load(folder);
        ExpectOpenError(folder);
    }
    {
        SCOPED_TRACE("no such file");
        const QString gone = dir.filePath(QStringLiteral("нет.pf"));
        Load(gone);
        ExpectOpenError(gone);
    }
#if defined(__linux__)
    {
        SCOPED_TRACE("a FIFO chosen: named at once, never waited on");
        const QString fifo = dir.filePath(QStringLiteral("канал.pf"));
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Load(fifo);
        ExpectOpenError(fifo);
        EXPECT_TRUE(dialogs.shown[1].text.endsWith(QStringLiteral(": это не обычный файл.")));
    }
#endif
    {
        SCOPED_TRACE("the file vanishes between the dialog and the read");
        const QString path = Put(QStringLiteral("исчезнет.pf"), GoodProfile().bytes);
        dialogs.onFileChosen = [](const QString& p) { QFile::remove(p); };
        Load(path);
        dialogs.onFileChosen = nullptr;
        ExpectOpenError(path);
    }
}

TEST_F(LoadFaults, PermissionDenied)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows only an access list makes a file unreadable, and wine does not enforce them";
#endif
    const QString path = Put(QStringLiteral("закрыт.pf"), GoodProfile().bytes);
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        Load(path);
    }
    ExpectOpenError(path);
}

TEST_F(LoadFaults, SizesAroundTheRecord)
{
    RawProfile p = GoodProfile();
    p.text(Cur::IspFio, ToWin1251(QStringLiteral("Петрова")));
    const struct {
        int size;
        bool current;
    } cases[] = {{14400, false}, {14531, false}, {14532, true}, {14533, true}, {20000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Load(Put(QStringLiteral("%1.pf").arg(c.size), Resized(p.bytes, c.size)));
        ExpectLoadedQuietly();
        EXPECT_EQ(Edit("Ed_name")->text(), QStringLiteral("Ромашка"));
        // Only the current layout has the person who filled it in.
        EXPECT_EQ(Edit("Ed_isp_fio")->text(), c.current ? QStringLiteral("Петрова") : QString());
    }
}

TEST_F(LoadFaults, LengthBytesBeyondTheirFieldsAreCutAtTheField)
{
    // Each field full of its own letter and claiming 255 characters.
    auto overlong = [](RawProfile& p, int offset, int width, char letter) {
        p.u8(offset, 255);
        for (int i = 1; i <= width; ++i)
            p.u8(offset + i, uint8_t(letter));
        return QString(width, QLatin1Char(letter));
    };
    RawProfile p = GoodProfile();
    p.i32(Cur::KontCount, 11);
    p.i32(Cur::SotrCount, 21);
    const QString fio = overlong(p, Cur::IspFio, 50, 'f');
    const QString tlf = overlong(p, Cur::IspTlf, 20, 't');  // the last field of the record
    const QString money = overlong(p, Cur::Sredstv, 10, '7');
    const QString order = overlong(p, Cur::NPrikaza, 10, 'n');
    const QString kont = overlong(p, Cur::kontCell(10, 1), 100, 'k');
    const QString sotr = overlong(p, Cur::sotrCell(20, 4), 100, 's');
    Load(Put(QStringLiteral("long.pf"), Resized(p.bytes, 15000)));
    ExpectLoadedQuietly();
    EXPECT_EQ(Edit("Ed_isp_fio")->text(), fio);
    EXPECT_EQ(Edit("Ed_isp_tlf")->text(), tlf);
    EXPECT_EQ(Edit("EdSredstv")->text(), money);
    EXPECT_EQ(Edit("EdNPrikaza")->text(), order);
    EXPECT_EQ(Grid("StrGridKont")->cell(1, 11), kont);
    EXPECT_EQ(Grid("StrGridSOT")->cell(4, 21), sotr);

    // The older layout: the last staff cell is followed by the year.
    RawProfile old(14400);
    old.sign(2);
    old.text(Old::Inn, "1234567894");
    old.i32(Old::Year, 2016);
    overlong(old, Old::sotrCell(20, 0), 100, 'a');
    const QString last = overlong(old, Old::sotrCell(20, 4), 100, 'z');
    Load(Put(QStringLiteral("old-long.pf"), old.bytes));
    ExpectLoadedQuietly();
    ASSERT_EQ(Grid("StrGridSOT")->rowCount(), 2);
    EXPECT_EQ(Grid("StrGridSOT")->cell(4, 1), last);
    EXPECT_EQ(Edit("EdYear")->text(), QStringLiteral("2016"));
}

TEST_F(LoadFaults, CountsOutOfRangeTakeNoRowsFromOutsideTheLists)
{
    RawProfile p = GoodProfile();
    for (int k = 0; k < 11; ++k)
        p.text(Cur::kontCell(k, 0), "k" + QByteArray::number(k + 1));
    for (int k = 0; k < 21; ++k)
        p.text(Cur::sotrCell(k, 0), "s" + QByteArray::number(k + 1));
    const struct {
        int32_t kontCount, sotrCount;
        int kontRows, sotrRows;
    } cases[] = {
        {12, 22, 11, 21}, {-1, -1, 0, 0}, {INT_MAX, INT_MIN, 11, 0}, {INT_MIN, INT_MAX, 0, 21}, {11, 21, 11, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kontCount << " / " << c.sotrCount);
        p.i32(Cur::KontCount, c.kontCount);
        p.i32(Cur::SotrCount, c.sotrCount);
        Load(Put(QStringLiteral("counts.pf"), p.bytes));
        ExpectLoadedQuietly();
        ASSERT_EQ(Grid("StrGridKont")->rowCount(), c.kontRows + 1);
        ASSERT_EQ(Grid("StrGridSOT")->rowCount(), c.sotrRows + 1);
        if (c.kontRows) {
            EXPECT_EQ(Grid("StrGridKont")->cell(0, c.kontRows), QStringLiteral("k%1").arg(c.kontRows));
        }
        if (c.sotrRows) {
            EXPECT_EQ(Grid("StrGridSOT")->cell(0, c.sotrRows), QStringLiteral("s%1").arg(c.sotrRows));
        }
    }
}

TEST_F(LoadFaults, OddChoiceBytesLoadAsTheLastItemAndSaveSound)
{
    RawProfile p = GoodProfile();
    const int radios[] = {Cur::Sot,      Cur::Period, Cur::Dog,    Cur::Ulutshenie, Cur::AttRuk,
                          Cur::Komissia, Cur::KabOT,  Cur::Ocenka, Cur::Expertiza};
    for (int i = 0; i < int(std::size(radios)); ++i)
        p.u8(radios[i], uint8_t(i % 2 ? 255 : 2));
    p.i32(Cur::RnCode, 99);
    p.i32(Cur::LongKolD, 7);
    for (int i = 0; i < 8; ++i)
        p.u8(Cur::FizMer + i, 2);
    p.i32(Cur::SotrCount, 2);
    p.text(Cur::sotrCell(0, 0), "a");
    p.text(Cur::sotrCell(1, 0), "b");
    for (const auto& [offset, text] : std::initializer_list<std::pair<int, const char*>>{{Cur::Opf, "OOO"},
                                                                                         {Cur::Okved, "01.11.11"},
                                                                                         {Cur::Doljn, "D"},
                                                                                         {Cur::Fio, "F"},
                                                                                         {Cur::Np, "N"},
                                                                                         {Cur::Adr, "A"}})
        p.text(offset, text);
    ASSERT_TRUE(Box("CBLongKolD")->isChecked());
    Load(Put(QStringLiteral("odd.pf"), p.bytes));
    ExpectLoadedQuietly();
    for (RadioGroup* g :
         {Radio("RGrpSot"), Radio("RGrpPeriod"), Radio("RGRpDog"), Radio("RGrpUlutshenie"), Radio("RGrpAttRuk"),
          Radio("RGrpKomissia"), Radio("RGrpKabOT"), Radio("RGrpOcenka"), Radio("RGrpExpertiza")})
        EXPECT_EQ(g->itemIndex(), 1) << g->objectName().toStdString();
    EXPECT_TRUE(DateEdit("DTDUR")->isEnabled());
    EXPECT_EQ(Combo("CombRn")->currentIndex(), -1);
    EXPECT_TRUE(Box("CBLongKolD")->isChecked());  // neither 0 nor 1: left as it was
    EXPECT_FALSE(Box("CBFizMer")->isChecked());   // a flag is ticked by 1 alone
    EXPECT_FALSE(Box("CBFizMer_bisnes")->isChecked());

    // Saved again, it is a sound profile.
    dialogs.clear();
    Click(Button("BtnSavePr"));
    const QString name = QStringLiteral("0_Ромашка_2019_Годовой.pf");
    ASSERT_EQ(dialogs.texts(), QStringList{QStringLiteral("Сохранен файл: \n\r") + name});
    RawProfile saved;
    saved.bytes = FileBytes(name);
    ASSERT_EQ(saved.bytes.size(), 14532);
    EXPECT_EQ(saved.i32At(Cur::RnCode), 0);
    for (int offset : radios)
        EXPECT_EQ(saved.u8At(offset), 1) << offset;
    EXPECT_EQ(saved.i32At(Cur::LongKolD), 1);
    EXPECT_EQ(saved.bytes.mid(Cur::FizMer, 8), QByteArray(8, '\0'));
    EXPECT_EQ(saved.i32At(Cur::SotrCount), 2);
}
