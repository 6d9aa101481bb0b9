/*
 * Tests for db::FilterFile, which keeps checkbox states per named section in one text file and
 * restores them through a callback. The location tests point XDG_CONFIG_HOME and TMPDIR at
 * temporary folders through ScopedEnv and check where the file lands and with which permissions.
 * The planted-entry tests put links, pipes, oversized files or a folder at the file's path, then
 * check three things: readBytes throws Refused with the expected reason, restore reports nothing
 * found, and the next save either replaces the entry with a regular file or fails. The format test
 * compares whole files against bytes built by section.
 */
#include "db/FilterFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

using db::FilterFile;

// Readable failures: bytes and paths as text.
static void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
public:
    // The old value and whether the variable was set at all are both read before qputenv
    // overwrites it, so the destructor can tell an unset variable from one that held a value.
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        // An unset variable is unset again instead of being restored as an empty value, so a later
        // test sees the same environment as before.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is stored, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT in a void helper only returns from the helper, so callers that must stop check
// HasFatalFailure afterwards, as the case loop below does.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// lstat describes a link itself, not its target. On failure the EXPECT is recorded and the
// zero-filled struct is returned, so the mode checks that follow also fail.
struct stat entry(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A dangling link counts as existing, because lstat does not follow it.
bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Builds the exact bytes save is expected to write for one checkbox, with CR LF line ends; checked
// is written as "-1", unchecked as "0". For example, ("TF_X", "ckbA", false) gives "<TF_X>",
// "<componentes>", "componente valor=\"0\">ckbA</componente>", "</componentes>" and "</TF_X>",
// each followed by CR LF.
QByteArray section(const QByteArray& cls, const QByteArray& component, bool checked)
{
    return "<" + cls + ">\r\n<componentes>\r\ncomponente valor=\"" + (checked ? "-1" : "0") + "\">" + component
           + "</componente>\r\n</componentes>\r\n</" + cls + ">\r\n";
}

// Collects every name and value that restore hands to the callback. restore's own result goes to
// *found when asked, so a test can tell a section that is absent from one that is present but
// gives nothing.
QMap<QString, bool> restored(const FilterFile& f, const QString& cls, const QStringList& names, bool* found = nullptr)
{
    QMap<QString, bool> out;
    const bool ok = f.restore(cls, names, [&](const QString& n, bool v) { out[n] = v; });
    if (found)
        *found = ok;
    return out;
}

// The file of the work list lives in the user's own configuration folder,
// made private, and nothing lands in the temporary folder all users share.
TEST(FilterFileLocation, IsTheUsersOwnPrivateFolderNotTheSharedTemporaryOne)
{
    QTemporaryDir shared, home;
    const QString config = home.filePath(QStringLiteral("config")); // missing: made on the first save
    // TMPDIR points at an empty folder so that any temporary file save placed in the shared folder
    // would show up in the check on it below.
    const ScopedEnv tmp("TMPDIR", shared.path());
    const ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const QString expected = config + QStringLiteral("/VELNO/Telemarketing/FiltrosTelemarketing.ini");
    EXPECT_EQ(FilterFile::defaultPath(), expected);
    EXPECT_EQ(FilterFile().path(), expected);

    ASSERT_TRUE(FilterFile().save(QStringLiteral("TF_Telemarketing"), {{QStringLiteral("ckbA"), true}}));
    EXPECT_EQ(bytesOf(expected), section("TF_Telemarketing", "ckbA", true));
    // Each of the three folder levels created by the first save must be 0700; the 07777 mask also
    // catches setuid, setgid and sticky bits.
    for (const QString& folder : {config, config + QStringLiteral("/VELNO"), config + QStringLiteral("/VELNO/Telemarketing")})
        EXPECT_EQ(entry(folder).st_mode & 07777, 0700u) << folder.toStdString();
    EXPECT_EQ(entry(expected).st_mode & 07777, 0600u);
    // QDir::Hidden makes a dot-named temporary file left beside the target show up in the listing.
    EXPECT_EQ(QDir(config + QStringLiteral("/VELNO/Telemarketing")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("FiltrosTelemarketing.ini")}) << "no temporary file left behind";
    EXPECT_TRUE(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(restored(FilterFile(), QStringLiteral("TF_Telemarketing"), {QStringLiteral("ckbA")}),
              (QMap<QString, bool>{{QStringLiteral("ckbA"), true}}));
}

// A regular file occupying a folder name makes save return false rather than throw. Restore then
// reports not found, and the blocking file's contents stay untouched.
TEST(FilterFileLocation, AFolderNameTakenByAFileFailsTheSaveWithoutThrowing)
{
    QTemporaryDir home;
    const ScopedEnv xdg("XDG_CONFIG_HOME", home.path());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("VELNO")));
    write(home.filePath(QStringLiteral("VELNO/Telemarketing")), "not a folder");
    EXPECT_FALSE(FilterFile().save(QStringLiteral("TF_Telemarketing"), {{QStringLiteral("ckbA"), true}}));
    bool found = true;
    EXPECT_TRUE(restored(FilterFile(), QStringLiteral("TF_Telemarketing"), {QStringLiteral("ckbA")}, &found).isEmpty());
    EXPECT_FALSE(found);
    EXPECT_EQ(bytesOf(home.filePath(QStringLiteral("VELNO/Telemarketing"))), QByteArray("not a folder"));
}

// Whatever is planted at the file's place: restoring refuses it at once (no
// wait on a pipe, no 50 MB read, nothing read through a link) and the next
// save puts a fresh regular file in its place without touching what a link
// points to.
TEST(FilterFileHostile, PlantedEntriesAreRefusedAndReplacedNeverFollowed)
{
    using Reason = FilterFile::Refused::Reason;
    // The planted content is a valid section with ckbA checked, so if anything were read through a
    // planted entry, restore would return ckbA true instead of nothing.
    const QByteArray planted = section("TF_Telemarketing", "ckbA", true);
    const struct {
        const char* name;
        Reason reason;
        std::function<void(const QString& path, const QString& elsewhere)> plant;
        // Relative to the elsewhere folder; null when the case has no outside file to check.
        const char* outside; // a file elsewhere that must stay as it was (or absent)
        bool outsideExists;
    } cases[] = {
        {"link to another file", FilterFile::Refused::Link,
         [&](const QString& p, const QString& e) {
             write(e + QStringLiteral("/outro.ini"), planted);
             ASSERT_EQ(::symlink(QFile::encodeName(e + QStringLiteral("/outro.ini")).constData(), QFile::encodeName(p).constData()), 0);
         },
         "outro.ini", true},
        {"link to a missing file", FilterFile::Refused::Link,
         [](const QString& p, const QString& e) {
             ASSERT_EQ(::symlink(QFile::encodeName(e + QStringLiteral("/novo.ini")).constData(), QFile::encodeName(p).constData()), 0);
         },
         "novo.ini", false},
        {"link to a named pipe", FilterFile::Refused::Link,
         [](const QString& p, const QString& e) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(e + QStringLiteral("/cano")).constData(), 0600), 0);
             ASSERT_EQ(::symlink(QFile::encodeName(e + QStringLiteral("/cano")).constData(), QFile::encodeName(p).constData()), 0);
         },
         nullptr, false},
        {"named pipe", FilterFile::Refused::NotRegular,
         [](const QString& p, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, nullptr,
         false},
        {"50 MB file starting with a valid section", FilterFile::Refused::TooLarge,
         [&](const QString& p, const QString&) {
             write(p, planted);
             // Extending the file to 50 MB leaves a sparse file, so the size check sees 50 MB
             // without that much being written.
             ASSERT_TRUE(QFile::resize(p, 50LL * 1024 * 1024)); // sparse
         },
         nullptr, false},
        {"one byte over 1 MB", FilterFile::Refused::TooLarge,
         [&](const QString& p, const QString&) {
             // The filler length is kMaxBytes + 1 - planted.size(), so the file is exactly one
             // byte over kMaxBytes and still starts with a valid section.
             write(p, planted + QByteArray(FilterFile::kMaxBytes + 1 - planted.size(), 'x'));
         },
         nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps entries planted by one case from affecting the next.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FiltrosTelemarketing.ini"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkdir(elsewhere));
        c.plant(path, elsewhere);
        // A failed ASSERT inside plant only leaves the lambda, so the test stops here instead of
        // running against a half-planted entry.
        if (::testing::Test::HasFatalFailure())
            return;

        try {
            FilterFile::readBytes(path);
            ADD_FAILURE() << "read";
        } catch (const FilterFile::Refused& e) {
            EXPECT_EQ(e.reason(), c.reason) << e.what();
        }
        bool found = true;
        EXPECT_TRUE(restored(FilterFile(path), QStringLiteral("TF_Telemarketing"), {QStringLiteral("ckbA")}, &found).isEmpty());
        EXPECT_FALSE(found);

        // ckbB unchecked differs from the planted section in both name and value, so the
        // comparison that follows proves the new bytes came from this save.
        ASSERT_TRUE(FilterFile(path).save(QStringLiteral("TF_Telemarketing"), {{QStringLiteral("ckbB"), false}}));
        EXPECT_TRUE(S_ISREG(entry(path).st_mode)) << "a regular file took the entry's place";
        EXPECT_EQ(bytesOf(path), section("TF_Telemarketing", "ckbB", false));
        // For link cases, the link target must be left as planted, and a missing target must still
        // be missing, so nothing was written through the link.
        if (c.outside) {
            const QString outside = elsewhere + u'/' + QString::fromLatin1(c.outside);
            EXPECT_EQ(exists(outside), c.outsideExists);
            if (c.outsideExists)
                EXPECT_EQ(bytesOf(outside), planted) << "written through the link";
        }
    }
}

// Unlike the planted files, a folder is not replaced: save fails, the folder stays, and no
// temporary file is left beside it.
TEST(FilterFileHostile, AFolderAtThePlaceIsRefusedAndNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FiltrosTelemarketing.ini"));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_THROW(FilterFile::readBytes(path), FilterFile::Refused);
    EXPECT_FALSE(FilterFile(path).restore(QStringLiteral("TF_Telemarketing"), {QStringLiteral("ckbA")}, [](const QString&, bool) {}));
    EXPECT_FALSE(FilterFile(path).save(QStringLiteral("TF_Telemarketing"), {{QStringLiteral("ckbA"), true}}));
    EXPECT_TRUE(S_ISDIR(entry(path).st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("FiltrosTelemarketing.ini")}) << "no temporary file left behind";
}

// The format stays byte for byte: 8-bit text, CR LF, other sections as they
// were, and a file of exactly the size cap is still read and kept whole.
TEST(FilterFileFormat, EightBitSectionsAndAFileAtTheCapAreKeptByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FiltrosTelemarketing.ini"));
    // The section and checkbox names hold Latin-1 bytes; restoring with the matching Unicode names
    // below finds them, so names are mapped between QString and single bytes.
    const QByteArray other = section("TF_Cota\xE7\xE3o", "ckb\xC1gua", false); // Latin-1 bytes
    write(path, other);
    // Saving a different section appends after the existing one and leaves its bytes unchanged.
    ASSERT_TRUE(FilterFile(path).save(QStringLiteral("TF_Telemarketing"), {{QStringLiteral("ckbA"), true}}));
    EXPECT_EQ(bytesOf(path), other + section("TF_Telemarketing", "ckbA", true));
    EXPECT_EQ(restored(FilterFile(path), QStringLiteral("TF_Cotação"), {QStringLiteral("ckbÁgua")}),
              (QMap<QString, bool>{{QStringLiteral("ckbÁgua"), false}}));

    const QByteArray head = section("TF_Telemarketing", "ckbA", true);
    // kMaxBytes - head.size() - 2 filler bytes plus the two bytes of CR LF bring the file to
    // exactly kMaxBytes, the largest size that is still read.
    const QByteArray padding = QByteArray(FilterFile::kMaxBytes - head.size() - 2, 'x') + "\r\n";
    write(path, head + padding);
    ASSERT_EQ(QFile(path).size(), FilterFile::kMaxBytes);
    EXPECT_EQ(restored(FilterFile(path), QStringLiteral("TF_Telemarketing"), {QStringLiteral("ckbA")}),
              (QMap<QString, bool>{{QStringLiteral("ckbA"), true}}));
    ASSERT_TRUE(FilterFile(path).save(QStringLiteral("TF_Telemarketing"), {{QStringLiteral("ckbA"), false}}));
    // The value "0" is one byte shorter than "-1", so the rewritten file is kMaxBytes - 1 bytes,
    // with the padding kept unchanged after the section.
    EXPECT_EQ(bytesOf(path), section("TF_Telemarketing", "ckbA", false) + padding);
}

} // namespace
