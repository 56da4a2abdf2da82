/*
 * Saves and restores the user-edited values of a program's windows in a file of length-prefixed,
 * scrambled text records. On saving, each named window gets a section: a window mark, the window's
 * name, one "name,property,value" record per control whose user property is recognised, then two
 * separator records. A final end mark closes the file. Loading reads the records back in the same
 * order, finds windows and controls by object name and writes each value back through the
 * meta-object system. SettingsFileName and PrepareSettingsFolder choose and create the file's
 * location before a save.
 */
#include "app/Settings.h"

#include "platform/Exception.h"

#include <QAbstractButton>
#include <QMetaProperty>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace folianth {

namespace {

// The readers match these marks by their first three characters only.
const char* const WindowMark = "****************************";
const char* const SectionEnd = "------------------";
const char* const FileEnd = "|||||||||||||||||||||";

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The names a user property is written under, by the property's own name.
const char* WrittenName(const char* property) {
    const std::string p = QByteArray(property).toLower().toStdString();
    if (p == "text") return "Text";
    if (p == "itemindex") return "itemindex";
    if (p == "checked") return "checked";
    if (p == "value") return "Value";
    return nullptr;
}

// Components of a window in creation order, depth first: the window's "component order".
void Collect(QObject* parent, std::vector<QObject*>& out) {
    for (QObject* child : parent->children()) {
        out.push_back(child);
        // Recursion stops at child windows so their controls stay out of this window's section,
        // though the child window itself is still listed.
        if (!child->isWidgetType() || !static_cast<QWidget*>(child)->isWindow())
            Collect(child, out);
    }
}

// A linear search in component order, so among duplicate names the first one found wins.
QObject* FindComponent(QObject* window, const QString& name) {
    std::vector<QObject*> all;
    Collect(window, all);
    for (QObject* o : all)
        if (o->objectName() == name) return o;
    return nullptr;
}

} // namespace

std::string ScrambleText(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte is XORed with the key byte at its position modulo 8 and written as two
        // uppercase hex digits, so the output is twice as long as the text.
        const std::uint8_t b = std::uint8_t(text[i]) ^ SettingsKey[i % 8];
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string UnscrambleText(const std::string& scrambled) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    // Only whole pairs are read, so an odd trailing digit is dropped; lowercase digits are
    // accepted too.
    for (std::size_t i = 0; i < scrambled.size() / 2; ++i) {
        const int hi = digit(scrambled[2 * i]), lo = digit(scrambled[2 * i + 1]);
        if (hi < 0 || lo < 0) break; // the text ends at the first pair that is not hex
        out += char(std::uint8_t(hi * 16 + lo) ^ SettingsKey[i % 8]);
    }
    return out;
}

TCfgWriteStream::TCfgWriteStream(const std::string& fileName)
    : FStream(fileName, std::ios::binary | std::ios::trunc), FFileName(fileName) {
    if (!FStream) throw EFileError("Cannot create file \"" + fileName + "\"");
}

void TCfgWriteStream::WriteString(const std::string& text) {
    const std::string s = ScrambleText(text);
    // The two-byte little-endian length counts scrambled digits and is capped at 65535: a
    // 40000-byte text scrambles to 80000 digits, only 65535 are written, and they read back as
    // 32767 bytes.
    const std::size_t length = std::min<std::size_t>(s.size(), 65535);
    const char header[2] = {char(length & 0xFF), char(length >> 8)};
    FStream.write(header, 2);
    FStream.write(s.data(), std::streamsize(length));
    if (!FStream) throw EFileError("Cannot write file \"" + FFileName + "\"");
}

TCfgReadStream::TCfgReadStream(const std::string& fileName) : FStream(fileName, std::ios::binary) {
    if (!FStream) throw EFileError("Cannot open file \"" + fileName + "\"");
}

std::string TCfgReadStream::ReadString() {
    unsigned char header[2];
    if (!FStream.read(reinterpret_cast<char*>(header), 2))
        throw Exception("The settings file ends inside a record");
    // Low byte first, the same order WriteString writes.
    std::string s(std::size_t(header[0] | (header[1] << 8)), '\0');
    if (!FStream.read(s.data(), std::streamsize(s.size())))
        throw Exception("The settings file ends inside a record");
    return UnscrambleText(s);
}

std::string PropertyRecord(QObject* component) {
    if (component->objectName().isEmpty()) return {};
    // A push button's checked state is no value of the user's.
    if (auto* button = qobject_cast<QAbstractButton*>(component); button && !button->isCheckable())
        return {};
    // Qt's USER-flagged property; a class that has none is not stored.
    const QMetaProperty user = component->metaObject()->userProperty();
    if (!user.isValid()) return {};
    const char* written = WrittenName(user.name());
    if (!written) return {};
    QVariant value = user.read(component);
    // Booleans are written as True or False, which ApplyPropertyRecord matches ignoring case; any
    // other value is written as its QVariant text.
    const std::string text = value.typeId() == QMetaType::Bool ? (value.toBool() ? "True" : "False")
                                                               : value.toString().toStdString();
    return component->objectName().toStdString() + "," + written + "," + text;
}

void ApplyPropertyRecord(QObject* window, const std::string& record) {
    // Only the first two commas split the record, so the value keeps its own commas:
    // "edit1,Text,a,b" sets the text "a,b".
    const std::size_t first = record.find(',');
    if (first == std::string::npos) return;
    const std::size_t second = record.find(',', first + 1);
    if (second == std::string::npos) return;
    const QString name = QString::fromStdString(record.substr(0, first));
    const QByteArray property =
        QByteArray::fromStdString(record.substr(first + 1, second - first - 1));
    const QString value = QString::fromStdString(record.substr(second + 1));
    QObject* component = FindComponent(window, name);
    if (!component) return; // a control that no longer exists
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // Matched ignoring case, so the written spelling "Value" finds a property named "value".
        if (QByteArray(p.name()).toLower() != property.toLower()) continue;
        QVariant converted;
        // Bool and int need exact text; any other type gets the string and is left to
        // QMetaProperty::write to convert.
        switch (p.typeId()) {
        case QMetaType::Bool:
            if (value.compare("True", Qt::CaseInsensitive) == 0)
                converted = true;
            else if (value.compare("False", Qt::CaseInsensitive) == 0)
                converted = false;
            break;
        case QMetaType::Int: {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (ok) converted = n;
            break;
        }
        default:
            converted = value;
        }
        // A value that could not be converted stays invalid and raises here, as does a write the
        // property refuses.
        if (!converted.isValid() || !p.write(component, converted))
            throw Exception("Invalid property value \"" + value.toStdString() + "\" of " +
                            name.toStdString());
        return;
    }
    throw Exception("Property " + property.toStdString() + " does not exist");
}

void TCfgSaveSet::SaveForm(QObject* window) {
    FControl = window;
    std::vector<QObject*> components;
    Collect(window, components);
    for (QObject* c : components) {
        const std::string record = PropertyRecord(c);
        if (!record.empty()) WriteString(record);
    }
    // Two separators close each section; LoadForm stops at the first one and consumes the second.
    WriteString(SectionEnd);
    WriteString(SectionEnd);
}

void TCfgGetSet::LoadForm(QObject* window) {
    FControl = window;
    std::string r = ReadString();
    // Any record starting with "---" ends the section; a file that ends before that raises from
    // ReadString.
    while (!StartsWith(r, "---")) {
        ApplyPropertyRecord(window, r);
        r = ReadString();
    }
    ReadString(); // the second separator
}

TCfgAppSaveSet::TCfgAppSaveSet(const std::string& fileName, const std::vector<QObject*>& windows)
    : TCfgSaveSet(fileName) {
    for (QObject* w : windows) {
        // Unnamed windows are left out, because loading finds windows only by name.
        if (w->objectName().isEmpty()) continue;
        WriteString(WindowMark);
        WriteString(w->objectName().toStdString());
        SaveForm(w);
    }
    WriteString(FileEnd);
}

TCfgAppGetSet::TCfgAppGetSet(const std::string& fileName, const std::vector<QObject*>& windows)
    : TCfgGetSet(fileName) {
    std::string r = ReadString();
    for (;;) {
        // The end mark stops the reading, and a window mark is skipped so that r holds the
        // window's name.
        if (StartsWith(r, "|||")) break;
        if (StartsWith(r, "***")) r = ReadString();
        QObject* window = nullptr;
        for (QObject* w : windows)
            if (w->objectName().toStdString() == r) window = w;
        if (!window) break; // a section that names no window ends the reading
        LoadForm(window);
        r = ReadString();
    }
}

std::string SettingsFileName(const std::string& programFolder) {
    // A portable copy keeps its settings beside it; an installed program never writes into
    // the folder of its binaries.
    const std::string beside = programFolder + "folianth.set";
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec) && access(programFolder.c_str(), W_OK) == 0)
        return beside;
    // Relative values of the XDG variables are to be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // With HOME=/home/x and no XDG_CONFIG_HOME, the result is
    // /home/x/.config/folianth/folianth.set.
    if (config && config[0] == '/')
        base = config;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/folianth/folianth.set";
}

void PrepareSettingsFolder(const std::string& fileName) {
    if (fileName.empty())
        throw EFileError("Neither XDG_CONFIG_HOME nor HOME names a folder for the settings");
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    std::error_code ec;
    // create_directories reports no error when the folder already exists.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw EFileError("Cannot create the folder \"" + folder.string() + "\": " + ec.message());
    // Checked separately, because a folder that already exists may still refuse writes.
    if (access(folder.c_str(), W_OK) != 0)
        throw EFileError("Cannot write to the folder \"" + folder.string() + "\"");
}

void SaveSettings(const std::string& fileName, const std::vector<QObject*>& windows) {
    std::error_code ec;
    // Failures of these steps only go into ec; a file that still cannot be created raises from
    // TCfgWriteStream's constructor.
    if (std::filesystem::exists(fileName, ec)) {
        // A read-only file is replaced too.
        std::filesystem::permissions(
            fileName, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
        std::filesystem::remove(fileName, ec);
    }
    // The constructor writes the whole file, which is closed when save leaves scope.
    TCfgAppSaveSet save(fileName, windows);
}

void LoadSettings(const std::string& fileName, const std::vector<QObject*>& windows) {
    std::error_code ec;
    // A missing file or an empty name leaves the windows unchanged; a damaged file raises from the
    // reader, after any earlier sections have already been applied.
    if (fileName.empty() || !std::filesystem::exists(fileName, ec)) return;
    TCfgAppGetSet load(fileName, windows);
}

} // namespace folianth
