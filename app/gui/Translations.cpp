#include "app/gui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>

namespace folianth {

namespace {

const char* const LibraryContext = "LibraryMessage";

// The library's messages as it forms them, %1 to %4 standing for file names, numbers, kinds
// and the system's or a decoder's reasons. Marked so that the translation tools collect
// them.
const char* const MessageForms[] = {
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot open file \"%1\". %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot open file \"%1\""),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot create file \"%1\". %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot create file \"%1\""),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot write file \"%1\". %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot write file \"%1\""),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot read file \"%1\". %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot read file \"%1\""),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot create the folder \"%1\": %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot create the folder \"%1\""),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot write to the folder \"%1\""),
    QT_TRANSLATE_NOOP("LibraryMessage", "Not a file: %1"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The file \"%1\" changed while the PDF was being written"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Neither XDG_CONFIG_HOME nor HOME names a folder for the "
                                        "settings"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The settings file ends inside a record"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Invalid property value \"%1\" of %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Property %1 does not exist"),
    QT_TRANSLATE_NOOP("LibraryMessage", "A conversion is already running"),
    QT_TRANSLATE_NOOP("LibraryMessage", "No picture could be converted"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot start xdg-open: %1"),
    QT_TRANSLATE_NOOP("LibraryMessage", "JPEG error #%1"),
    QT_TRANSLATE_NOOP("LibraryMessage", "JPEG image is empty"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot encode an empty bitmap as JPEG"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Bitmap image is not valid: %1"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Bitmap size %1 x %2 is not supported"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot resample to or from an empty picture"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Not an enhanced metafile"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Not a Windows metafile"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Metafile pictures (EMF, WMF) cannot be converted yet: %1"),
    QT_TRANSLATE_NOOP("LibraryMessage", "No TrueType face is installed for Unicode text"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot convert text to unicode"),
    QT_TRANSLATE_NOOP("LibraryMessage", "No random source for the encryption"),
    // The fixed messages of the PDF document.
    QT_TRANSLATE_NOOP("LibraryMessage", "Generation PDF file in progress"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Generation PDF file not activated"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot access to page in One Pass mode"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Out of range"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot change this value"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Page in progress"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Canvas for this page already created"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot create URL to watermark"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Mask Image cannot have mask"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Unknow Mask Image. Out of bound."),
    QT_TRANSLATE_NOOP("LibraryMessage", "Mask Image not marked as \"Mask Image\"."),
    QT_TRANSLATE_NOOP("LibraryMessage", "Create Mask available only for bitmap images"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Not valid image."),
    QT_TRANSLATE_NOOP("LibraryMessage", "CCITT compression work only for bitmap"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Cannot compress not monochrome image via CCITT"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Soft mask data does not match its size"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Image is not a soft mask"),
    QT_TRANSLATE_NOOP("LibraryMessage", "Not set output stream."),
    QT_TRANSLATE_NOOP("LibraryMessage", "Not b/w image."),
    // The picture kinds beyond JPEG and BMP: a content that is not what the name says, a
    // decoder's refusal, the pixel budget. The longer form of a pair comes first.
    QT_TRANSLATE_NOOP("LibraryMessage", "The file \"%1\" is not a %2 picture: its content is of "
                                        "no picture kind this program reads"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The file \"%1\" is not a %2 picture: its content is %3"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The file \"%1\" is not a picture of a decoded kind"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The %1 picture \"%2\" cannot be read: %3"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The %1 picture \"%2\" cannot be read"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The PNG picture \"%1\" is damaged: %2"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The PNG picture \"%1\" has no palette"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The picture \"%1\" has no pixels"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The picture \"%1\" is too large (%2 x %3 pixels; at most "
                                        "%4 pixels are accepted)"),
    QT_TRANSLATE_NOOP("LibraryMessage", "JPEG image is too large: %1 x %2 pixels, more than %3"),
    QT_TRANSLATE_NOOP("LibraryMessage", "The picture's samples cannot be drawn"),
    // What a file that is no picture at all is, as a picture's error adds it.
    QT_TRANSLATE_NOOP("LibraryMessage", "a PDF document"),
    QT_TRANSLATE_NOOP("LibraryMessage", "a PostScript document"),
    QT_TRANSLATE_NOOP("LibraryMessage", "an EMF metafile"),
    QT_TRANSLATE_NOOP("LibraryMessage", "a WMF metafile"),
    QT_TRANSLATE_NOOP("LibraryMessage", "a ZIP archive (or an office document)"),
    QT_TRANSLATE_NOOP("LibraryMessage", "a gzip archive"),
    QT_TRANSLATE_NOOP("LibraryMessage", "a program"),
    QT_TRANSLATE_NOOP("LibraryMessage", "an SVG drawing"),
    QT_TRANSLATE_NOOP("LibraryMessage", "an XML document"),
    QT_TRANSLATE_NOOP("LibraryMessage", "a web page"),
    QT_TRANSLATE_NOOP("LibraryMessage", "text"),
};

// Forms whose variable parts are library messages (or kinds of file) themselves: a
// picture's error with what the file turned out to be added. Tried before the others, so
// that the message they end is translated in its own right.
const char* const NestedForms[] = {
    QT_TRANSLATE_NOOP("LibraryMessage", "%1; the file is empty"),
    QT_TRANSLATE_NOOP("LibraryMessage", "%1; the file is %2, a kind that cannot be converted"),
};

// The form as a pattern over a whole message: each %N matches any text.
QRegularExpression FormPattern(const QString& form) {
    QString pattern = QRegularExpression::escape(form);
    static const QRegularExpression placeholder(R"(\\%\d)");
    pattern.replace(placeholder, "(.*)");
    return QRegularExpression("^" + pattern + "$", QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

bool IsChineseLocale(const QLocale& locale) {
    return locale.language() == QLocale::Chinese;
}

TTranslations::TTranslations(const QLocale& locale) : FChinese(IsChineseLocale(locale)) {
    auto qt = std::make_unique<QTranslator>();
    FQtLoaded = qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (FQtLoaded) Install(std::move(qt));
    // The Chinese interface needs only the library's messages translated.
    auto own = std::make_unique<QTranslator>();
    if (own->load(FChinese ? ":/i18n/folianth_zh_CN.qm" : ":/i18n/folianth_en.qm"))
        Install(std::move(own));
}

TTranslations::~TTranslations() {
    for (const auto& t : FInstalled)
        QCoreApplication::removeTranslator(t.get());
}

void TTranslations::Install(std::unique_ptr<QTranslator> translator) {
    QCoreApplication::installTranslator(translator.get());
    FInstalled.push_back(std::move(translator));
}

namespace {

// The form's translation with the variable parts put in, each translated first when
// `nested`.
QString Fill(const char* form, const QRegularExpressionMatch& match, bool nested) {
    QStringList parts;
    for (int i = 1; i <= match.lastCapturedIndex(); ++i)
        parts << (nested ? TranslateLibraryMessage(match.captured(i)) : match.captured(i));
    QString text = QCoreApplication::translate(LibraryContext, form);
    // One pass over the placeholders, so that a file name holding "%2" stays as it is.
    switch (parts.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(parts[0]);
    case 2:
        return text.arg(parts[0], parts[1]);
    case 3:
        return text.arg(parts[0], parts[1], parts[2]);
    default:
        return text.arg(parts[0], parts[1], parts[2], parts[3]);
    }
}

} // namespace

QString TranslateLibraryMessage(const QString& message) {
    for (const char* form : NestedForms)
        if (const QRegularExpressionMatch match = FormPattern(form).match(message);
            match.hasMatch())
            return Fill(form, match, true);
    for (const char* form : MessageForms)
        if (const QRegularExpressionMatch match = FormPattern(form).match(message);
            match.hasMatch())
            return Fill(form, match, false);
    return message;
}

std::vector<const char*> LibraryMessageForms() {
    std::vector<const char*> forms(std::begin(MessageForms), std::end(MessageForms));
    forms.insert(forms.end(), std::begin(NestedForms), std::end(NestedForms));
    return forms;
}

} // namespace folianth
