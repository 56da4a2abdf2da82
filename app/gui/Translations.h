#pragma once
// The languages of the desktop program. Its own texts are written in Chinese in the code;
// other locales get the English translation compiled in from translations/folianth_en.ts.
// Qt's own dialogs and buttons follow the locale through Qt's translations, and the
// library's English messages are shown in the interface's language.

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace folianth {

// Chinese locales see the texts as they are written; every other locale sees English.
bool IsChineseLocale(const QLocale& locale);

// Installs the translations for a locale into the application while it lives, and removes
// them again when it goes. Windows created afterwards show that language.
class TTranslations {
public:
    explicit TTranslations(const QLocale& locale);
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    bool Chinese() const { return FChinese; }
    // Whether Qt's own translation for the language was found.
    bool QtTranslationLoaded() const { return FQtLoaded; }

private:
    void Install(std::unique_ptr<QTranslator> translator);

    std::vector<std::unique_ptr<QTranslator>> FInstalled;
    bool FChinese = false;
    bool FQtLoaded = false;
};

// A message of the library (fixed English texts, some with file names or reasons in them)
// in the interface's language; a message it does not know is returned as it is.
QString TranslateLibraryMessage(const QString& message);

// Every message form TranslateLibraryMessage knows, with %1, %2 where the variable parts
// stand.
std::vector<const char*> LibraryMessageForms();

} // namespace folianth
