/*
 * Tests the plain text helpers and FilterFile, which saves check-box states under a named section
 * of a small line-per-tag text file and restores them. SubstituiTexto and LocalizaNaLista are
 * checked against tables of cases. The FilterFile fixture gives each test its own temporary
 * directory and reads the file back as raw bytes, so the CRLF layout and the -1/0 values that
 * save() writes are compared byte for byte. restore() reports each name it finds through a
 * callback, which the fixture collects into a map, and returns whether the file could be read.
 */
#include "db/FilterFile.h"
#include "db/SharedRoutines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using db::FilterFile;

TEST(SubstituiTexto, ReplacesLeftToRightWithoutRescanning)
{
    struct Case { const char* text; const char* from; const char* to; const char* out; };
    // With 'aaa' and 'aa' the result is 'ba': after a match the scan resumes past it, so the
    // overlapping second 'aa' is never found. An empty search text leaves the text unchanged.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"abcabc", "b", "bb", "abbcabbc"}, // inserted text is never scanned again
        {"Abc", "a", "x", "Abc"},          // letter case is exact
        {"abc", "", "x", "abc"},
        {"", "a", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::SubstituiTexto(QString::fromUtf8(c.text), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                  QString::fromUtf8(c.out))
            << c.text;
}

TEST(LocalizaNaLista, SearchesTheRangeOrTheWholeListWhenBoundsAreOdd)
{
    // The result is the index of the first item containing the text within the inclusive range, or
    // -1. For example, 'ei' first occurs in 'seis' at 6, and 'o' in 'dois' at 2, because 'zero'
    // lies before start 1.
    const QStringList l{"zero", "um", "dois", "tres", "quatro", "cinco", "seis"};
    EXPECT_EQ(db::LocalizaNaLista(l, "ei", 0, 6), 6);
    EXPECT_EQ(db::LocalizaNaLista(l, "o", 1, 6), 2);
    EXPECT_EQ(db::LocalizaNaLista(l, "zero", 5, 2), 0);  // swapped bounds: whole list
    EXPECT_EQ(db::LocalizaNaLista(l, "zero", -1, 3), 0); // negative bound: whole list
    // 'zero' at index 0 lies outside a range that starts at 1, so nothing is found.
    EXPECT_EQ(db::LocalizaNaLista(l, "zero", 1, 6), -1);
    EXPECT_EQ(db::LocalizaNaLista(l, "Zero", -1, -1), -1); // exact case
    EXPECT_EQ(db::LocalizaNaLista({}, "x", -1, -1), -1);
}

TEST(PastaTemporaria, EndsWithASeparator)
{
    EXPECT_TRUE(db::PastaTemporaria().endsWith(QDir::separator()));
}

class FilterFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("FiltrosTelemarketing.ini")); }
    QByteArray bytes() const
    {
        QFile f(path());
        // An absent or unreadable file reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QByteArray& b) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    QMap<QString, bool> restore(const QString& cls, const QStringList& names, bool* found = nullptr) const
    {
        QMap<QString, bool> out;
        // The callback runs only for names found in the section, so names absent from the file
        // stay out of the map.
        const bool ok = FilterFile(path()).restore(cls, names, [&](const QString& n, bool v) { out[n] = v; });
        if (found)
            *found = ok;
        return out;
    }
};

TEST_F(FilterFileTest, SavingCreatesTheExactSectionAndRestoringReadsIt)
{
    bool found = true;
    // found starts as true, so the check proves that restore itself sets it to false for a missing
    // file.
    EXPECT_TRUE(restore("TF_Telemarketing", {"ckbA"}, &found).isEmpty());
    EXPECT_FALSE(found); // absent file

    EXPECT_TRUE(FilterFile(path()).save("TF_Telemarketing", {{"ckbAgendados", true}, {"ckbNovos", false}}));
    // A checked box is written as -1 and an unchecked one as 0, with each line ended by CRLF.
    EXPECT_EQ(bytes(), QByteArray("<TF_Telemarketing>\r\n<componentes>\r\n"
                                  "componente valor=\"-1\">ckbAgendados</componente>\r\n"
                                  "componente valor=\"0\">ckbNovos</componente>\r\n"
                                  "</componentes>\r\n</TF_Telemarketing>\r\n"));
    const auto m = restore("TF_Telemarketing", {"ckbAgendados", "ckbNovos", "ckbFaltando"}, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m, (QMap<QString, bool>{{"ckbAgendados", true}, {"ckbNovos", false}}));
    EXPECT_FALSE(FilterFile(path()).save("TF_Telemarketing", {})); // empty list touches nothing
}

TEST_F(FilterFileTest, AddedCheckBoxGoesInsideItsSectionAndOtherSectionsStayIntact)
{
    FilterFile f(path());
    ASSERT_TRUE(f.save("TF_Outra", {{"ckbX", true}}));
    ASSERT_TRUE(f.save("TF_Telemarketing", {{"ckbA", true}}));
    // Everything before the second section is kept, so the test can show that rewriting one
    // section leaves the others untouched byte for byte.
    const QByteArray outraBefore = bytes().left(bytes().indexOf("<TF_Telemarketing>"));
    ASSERT_TRUE(f.save("TF_Telemarketing", {{"ckbA", false}, {"ckbAB", true}})); // new box, prefix name
    EXPECT_TRUE(bytes().startsWith(outraBefore));
    // ckbAB starts with ckbA yet must not be taken for the existing ckbA line. ckbA is rewritten
    // to 0 and ckbAB gets its own line before the closing tags.
    EXPECT_TRUE(bytes().endsWith("componente valor=\"0\">ckbA</componente>\r\n"
                                 "componente valor=\"-1\">ckbAB</componente>\r\n"
                                 "</componentes>\r\n</TF_Telemarketing>\r\n"));
    EXPECT_EQ(restore("TF_Telemarketing", {"ckbA", "ckbAB"}), (QMap<QString, bool>{{"ckbA", false}, {"ckbAB", true}}));
    // ckbA exists only in the other section, so restoring TF_Outra reports ckbX alone.
    EXPECT_EQ(restore("TF_Outra", {"ckbX", "ckbA"}), (QMap<QString, bool>{{"ckbX", true}}));
}

TEST_F(FilterFileTest, HandWrittenAndDamagedLinesAreReadOrSkipped)
{
    // These are hand-written forms: LF line ends, True/FALSE in any case, the number 2, an unknown
    // word and a line without a valor attribute. The expected map shows that the words and 2 are
    // read, while 'talvez' and the missing value are skipped.
    write("<TF_Telemarketing>\n<componentes>\n"
          "componente valor=\"True\">ckbA</componente>\n"
          "componente valor=\"FALSE\">ckbB</componente>\n"
          "componente valor=\"talvez\">ckbC</componente>\n"
          "componente valor=\"2\">ckbD</componente>\n"
          "componente>ckbE</componente>\n"
          "</componentes>\n</TF_Telemarketing>\n");
    EXPECT_EQ(restore("TF_Telemarketing", {"ckbA", "ckbB", "ckbC", "ckbD", "ckbE"}),
              (QMap<QString, bool>{{"ckbA", true}, {"ckbB", false}, {"ckbD", true}}));
}

TEST_F(FilterFileTest, SectionWithoutClosingLineNeverReachesIntoTheNextSection)
{
    // The first section has no closing lines, so saving ckbB there must stop at the next section's
    // tag instead of rewriting TF_Outra's ckbB.
    write("<TF_Telemarketing>\r\n<componentes>\r\ncomponente valor=\"0\">ckbA</componente>\r\n"
          "<TF_Outra>\r\n<componentes>\r\ncomponente valor=\"-1\">ckbB</componente>\r\n"
          "</componentes>\r\n</TF_Outra>\r\n");
    ASSERT_TRUE(FilterFile(path()).save("TF_Telemarketing", {{"ckbB", false}}));
    EXPECT_EQ(restore("TF_Outra", {"ckbB"}), (QMap<QString, bool>{{"ckbB", true}}));
    EXPECT_EQ(restore("TF_Telemarketing", {"ckbB"}), (QMap<QString, bool>{{"ckbB", false}}));
}

TEST_F(FilterFileTest, MissingFolderIsAFailureNotAnException)
{
    // Neither call may throw when the folder is missing; both report false instead.
    FilterFile f(dir.filePath(QStringLiteral("nao/existe/Filtros.ini")));
    EXPECT_FALSE(f.save("TF_Telemarketing", {{"ckbA", true}}));
    EXPECT_FALSE(f.restore("TF_Telemarketing", {"ckbA"}, [](const QString&, bool) {}));
}
