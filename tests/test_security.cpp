/*
 * Exercises the PDF encryption code, from the RC4 cipher and the permission bits up to whole
 * encrypted documents and the command-line program. Unit tests call TRC4, CalcPermissions,
 * CryptString and PadPassword directly. File tests write documents into a ScratchDir through
 * TPDFDocument or the FOLIANTH_CLI program, then check them with qpdf, pdftotext, pdfimages and
 * the test helpers. Hex, Rc4, Picture and Q supply hex text, RC4 output, a source JPEG and quoted
 * paths for those commands.
 */
#include "pdf/PDFDocument.h"
#include "pdf/PDFSecurity.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"
#include "pdf/pdfRC4.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace folianth;
using namespace folianth::test;

namespace {

// Renders each byte as two uppercase hex digits, high nibble first, so {0xBB, 0x0F} becomes
// "BB0F"; empty input gives an empty string.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes)
        s += {digits[b >> 4], digits[b & 15]};
    return s;
}

// Copies the text into a byte vector, then runs a fresh TRC4 keyed with the raw key bytes over it
// in place, and returns the result.
std::vector<std::uint8_t> Rc4(const std::string& key, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    TRC4({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()}).Process(data);
    return data;
}

// Path of the command-line program, fixed at build time through the FOLIANTH_CLI macro.
const std::string Cli = FOLIANTH_CLI;

// Writes a 120 by 90 RGB JPEG whose channel bytes cycle through 0..199, so the image is not
// uniform, and returns its path inside dir.
std::string Picture(const ScratchDir& dir) {
    std::vector<std::uint8_t> rgb(120 * 90 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i % 200);
    WriteFile(dir.Path("pic.jpg"), MakeJpeg(120, 90, JpegKind::RGB, rgb));
    return dir.Path("pic.jpg");
}

// Wraps a string in single quotes so that a path with spaces reaches the shell as one argument.
std::string Q(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

// Checks the keystream against three known RC4 vectors. It then encrypts the first vector in two
// calls of 4 and 5 bytes on one TRC4, which shows that Process keeps its keystream position
// between calls instead of restarting.
TEST(Security, Rc4TestVectors) {
    EXPECT_EQ(Hex(Rc4("Key", "Plaintext")), "BBF316E8D940AF0AD3");
    EXPECT_EQ(Hex(Rc4("Wiki", "pedia")), "1021BF0420");
    EXPECT_EQ(Hex(Rc4("Secret", "Attack at dawn")), "459448701A190F4FA514250A38D4");
    // In pieces, the keystream runs on.
    std::vector<std::uint8_t> data = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
    TRC4 rc4({reinterpret_cast<const std::uint8_t*>("Key"), 3});
    rc4.Process({data.data(), 4});
    rc4.Process({data.data() + 4, 5});
    EXPECT_EQ(Hex(data), "BBF316E8D940AF0AD3");
}

// The expected /P values follow the standard security handler layout, a signed 32-bit integer.
// With 40 bits and no options only bits 1 to 6 are clear, giving -64; print, modify, copy and
// annotate set bits 3 to 6 (4+8+16+32) for -4. At 128 bits, bits 9 to 12 are also clear, giving
// -3904; print adds 4 for -3900, and high print adds bit 12 (2048) for -1856. At 40 bits the
// extended options are dropped, so all gives -4 and coPrintHi alone gives -64.
TEST(Security, PermissionValues) {
    const TPDFCtiptoOptions basic = {coPrint, coModifyStructure, coCopyInformation,
                                     coModifyAnnotation};
    TPDFCtiptoOptions all = basic;
    for (auto o : {coPrintHi, coFillAnnotation, coExtractInfo, coAssemble})
        all.Include(o);
    const struct {
        TPDFKeyLength length;
        TPDFCtiptoOptions options;
        int p;
    } cases[] = {{kl40, {}, -64},
                 {kl40, basic, -4},
                 {kl40, all, -4},
                 {kl128, {}, -3904},
                 {kl128, all, -4},
                 {kl128, {coPrint}, -3900},
                 {kl128, {coPrintHi}, -1856},
                 {kl40, {coPrintHi}, -64}};
    for (const auto& c : cases)
        EXPECT_EQ(CalcPermissions(c.length, c.options), c.p);
}

// CryptString with true applies RC4 under the key, the key length and object number 7, so a second
// pass restores the text; with false it returns the input unchanged. CryptHexString round-trips
// hex text the same way. PadPassword keeps only the first 32 bytes, so anything past them cannot
// change the result.
TEST(Security, StringsComeBackAndLongPasswordsCountTo32Bytes) {
    const TBytes key = {1, 2, 3, 4, 5};
    const std::string once = CryptString(true, key, kl40, 7, "hello (world)");
    EXPECT_NE(once, "hello (world)");
    EXPECT_EQ(CryptString(true, key, kl40, 7, once), "hello (world)");
    EXPECT_EQ(CryptString(false, key, kl40, 7, "plain"), "plain");
    EXPECT_EQ(CryptHexString(true, key, kl40, 7, CryptHexString(true, key, kl40, 7, "FEFF0041")),
              "FEFF0041");
    const std::string long32(32, 'x');
    EXPECT_EQ(PadPassword(long32 + "ignored"), PadPassword(long32));
    EXPECT_EQ(PadPassword("").front(), 0x28);
}

// Library-written files, 40 and 128 bits, through qpdf and poppler.
TEST(Security, EncryptedFilesOpenWithTheirPasswords) {
    // Writes one document per key length, holding a JPEG, a Helvetica line with a URL and a title
    // with parentheses. The 40-bit file is uncompressed and the 128-bit file Flate-compressed, so
    // both stream paths get encrypted. Each file must accept both passwords, reject a wrong one,
    // and decrypt to text, title and image equal to what was written.
    ScratchDir dir;
    const std::string jpeg = Picture(dir);
    for (TPDFKeyLength length : {kl40, kl128}) {
        const std::string pdf = dir.Path(length == kl40 ? "e40.pdf" : "e128.pdf");
        {
            TPDFDocument doc;
            doc.SetFileName(pdf);
            doc.SetProtectionEnabled(true);
            doc.SetUserPassword("user pw");
            doc.SetOwnerPassword("owner pw");
            doc.SetProtectionOptions({coPrint, coCopyInformation});
            doc.SetProtectionKeyLength(length);
            doc.DocumentInfo().Title = "Secret (title)";
            doc.SetCompression(length == kl40 ? ctNone : ctFlate);
            doc.BeginDoc();
            TPDFPage& page = *doc.CurrentPage();
            page.ShowImage(doc.AddImage(jpeg, icJpeg), 10, 10, 120, 90, 0);
            page.SetActiveFont("Helvetica", {}, 12, 0);
            page.TextOut(20, 200, 0, "Hidden words http://example.org/x");
            doc.EndDoc();
        }
        // The standard security handler uses revision 2 for 40-bit keys and revision 3 for 128-bit
        // keys.
        const std::string r = length == kl40 ? "2" : "3";
        const CommandResult show =
            RunCommand("qpdf --show-encryption --password='owner pw' " + Q(pdf));
        EXPECT_NE(show.output.find("R = " + r), std::string::npos) << show.output;
        EXPECT_NE(show.output.find("Supplied password is owner password"), std::string::npos);
        const CommandResult user =
            RunCommand("qpdf --show-encryption --password='user pw' " + Q(pdf));
        EXPECT_NE(user.output.find("Supplied password is user password"), std::string::npos);
        // Only coPrint and coCopyInformation were granted, so with the user password printing is
        // allowed and modifying is not.
        EXPECT_NE(user.output.find("print low resolution: allowed"), std::string::npos);
        EXPECT_NE(user.output.find("modify anything: not allowed"), std::string::npos);
        // A password that is neither the user nor the owner password must make qpdf exit non-zero.
        EXPECT_NE(RunCommand("qpdf --check --password=wrong " + Q(pdf)).exitCode, 0);
        for (const char* password : {"user pw", "owner pw"}) {
            const std::string plain = dir.Path("plain.pdf");
            ASSERT_EQ(RunCommand("qpdf --decrypt --password='" + std::string(password) + "' " +
                                 Q(pdf) + " " + Q(plain))
                          .exitCode,
                      0);
            EXPECT_TRUE(QpdfCheckClean(plain));
            EXPECT_NE(RunCommand("pdftotext " + Q(plain) + " -").output.find("Hidden words"),
                      std::string::npos);
            EXPECT_EQ(PdfInfoField(plain, "Title"), "Secret (title)");
            EXPECT_NE(ReadFile(plain).find("http://example.org/x"), std::string::npos);
        }
        // pdfimages opens the encrypted file itself with the user password. The extracted
        // img-000.jpg must equal the source bytes, so the DCT stream comes back unchanged after
        // encryption and decryption.
        ASSERT_EQ(RunCommand("pdfimages -all -upw 'user pw' " + Q(pdf) + " " + Q(dir.Path("img")))
                      .exitCode,
                  0);
        EXPECT_EQ(ReadFile(dir.Path("img-000.jpg")), ReadFile(jpeg));
        // The shown text must not occur in the raw file; in the uncompressed 40-bit case this
        // proves the content stream is encrypted.
        EXPECT_EQ(ReadFile(pdf).find("Hidden words"), std::string::npos);
    }
}

// Covers three password combinations on the command line: an owner password only, a user password
// only with the default restrictions, and a user password with every permission granted.
TEST(Security, EmptyPasswordsAndTheOwnerStandIn) {
    ScratchDir dir;
    const std::string jpeg = Picture(dir);
    // Only an owner password: the file opens without a prompt but is restricted.
    std::string pdf = dir.Path("open.pdf");
    ASSERT_EQ(
        RunCommand("'" + Cli + "' -q --owner-password boss -o " + Q(pdf) + " " + Q(jpeg)).exitCode,
        0);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // With no password given, qpdf opens the file through the empty user password.
    EXPECT_NE(RunCommand("qpdf --show-encryption " + Q(pdf))
                  .output.find("Supplied password is user password"),
              std::string::npos);
    // The footer address written by the program can be extracted without any password.
    EXPECT_NE(RunCommand("pdftotext -raw " + Q(pdf) + " -").output.find("info@folianth.org"),
              std::string::npos);
    // Only a user password, with restrictions: a random owner password keeps them, so the
    // user password opens the file but cannot lift them, and the run says so.
    pdf = dir.Path("user.pdf");
    const CommandResult restricted =
        RunCommand("'" + Cli + "' -q --user-password s3cret --key-length 128 -o " + Q(pdf) + " " +
                   Q(jpeg) + " 2>&1");
    ASSERT_EQ(restricted.exitCode, 0);
    EXPECT_NE(restricted.output.find("random owner password"), std::string::npos)
        << restricted.output;
    // Without the password qpdf cannot open the file, so the check fails.
    EXPECT_NE(RunCommand("qpdf --check " + Q(pdf)).exitCode, 0);
    EXPECT_NE(RunCommand("qpdf --show-encryption --password=s3cret " + Q(pdf))
                  .output.find("Supplied password is user password"),
              std::string::npos);
    // The 128-bit file still carries a version 1.4 header.
    EXPECT_EQ(ReadFile(pdf).substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(RunCommand("qpdf --check --password=s3cret " + Q(pdf)).exitCode, 0);
    // Nothing restricted: the user password also serves as the owner password, and /O
    // does not give it away.
    pdf = dir.Path("open-all.pdf");
    const CommandResult everything =
        RunCommand("'" + Cli +
                   "' -q --user-password s3cret --permissions "
                   "print,modify,copy,annotate,print-high,fill,extract,assemble -o " +
                   Q(pdf) + " " + Q(jpeg) + " 2>&1");
    ASSERT_EQ(everything.exitCode, 0);
    // When nothing is restricted no random owner password is needed, so the message is absent.
    EXPECT_EQ(everything.output.find("random owner password"), std::string::npos);
    // qpdf accepts s3cret as the owner password, which confirms that the user password serves as
    // the owner password too.
    EXPECT_NE(RunCommand("qpdf --show-encryption --password=s3cret " + Q(pdf))
                  .output.find("Supplied password is owner password"),
              std::string::npos);
}

// The user password comes from the first line of the file only. Print (4), extract (512) and high
// print (2048) on the 128-bit base of -3904 give P = -1340.
TEST(Security, CommandLinePasswordOptions) {
    ScratchDir dir;
    const std::string jpeg = Picture(dir);
    WriteFile(dir.Path("pw.txt"), "from file\nsecond line\n");
    const std::string pdf = dir.Path("f.pdf");
    const CommandResult r =
        RunCommand("'" + Cli + "' -q --user-password-file " + Q(dir.Path("pw.txt")) +
                   " --owner-password top --permissions print,print-high,extract" +
                   " --key-length 128 -o " + Q(pdf) + " " + Q(jpeg));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string show =
        RunCommand("qpdf --show-encryption --password='from file' " + Q(pdf)).output;
    EXPECT_NE(show.find("P = -1340"), std::string::npos) << show;
    EXPECT_NE(show.find("print high resolution: allowed"), std::string::npos);
    const std::string footer =
        RunCommand("pdftotext -raw -upw 'from file' " + Q(pdf) + " -").output;
    EXPECT_NE(footer.find("info@folianth.org"), std::string::npos);
    // The password from --owner-password opens the file as well.
    EXPECT_EQ(RunCommand("qpdf --check --password=top " + Q(pdf)).exitCode, 0);

    // Each invalid option set must exit with status 2 and print the given message fragment. The
    // last case points at a path that does not exist.
    const struct {
        const char* args;
        const char* message;
    } errors[] = {
        {"--permissions print", "give a password"},
        {"--key-length 64 --user-password x", "unknown key length"},
        {"--user-password x --permissions fly", "unknown permission"},
        {"--user-password-file /no/such/file", "cannot read the password file"},
    };
    for (const auto& e : errors) {
        const CommandResult u =
            RunCommand("'" + Cli + "' " + e.args + " -o " + Q(dir.Path("x.pdf")) + " " + Q(jpeg));
        EXPECT_EQ(u.exitCode, 2) << e.args;
        EXPECT_NE(u.output.find(e.message), std::string::npos) << u.output;
    }
    // A failing run names no password.
    const CommandResult fail = RunCommand("'" + Cli + "' --user-password hunter2 -o " +
                                          Q(dir.Path("y.pdf")) + " " + Q(dir.Path("missing.jpg")));
    // A missing input image is a run failure with status 1, apart from the usage errors with
    // status 2, and its output must not echo the password.
    EXPECT_EQ(fail.exitCode, 1);
    EXPECT_EQ(fail.output.find("hunter2"), std::string::npos);
}
