#pragma once
// Settings persistence: at shut-down every window of the program is written to a settings
// file, at start-up the file is read back and each saved value is put into the control of
// the same name. The mechanism is generic over Qt's meta-object system: controls and their
// properties are found by name at run time; a control takes part through its user property
// (the value a user edits: a line edit's text, a check box's or menu item's checked state,
// a radio group's item index). Every stored text is scrambled with a fixed 8-byte key and
// written as hexadecimal digits in length-prefixed records.

#include <QObject>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace folianth {

// A format constant of the settings file (an obfuscation, not a secret): files written
// with another key cannot be read.
inline constexpr std::array<std::uint8_t, 8> SettingsKey = {0x5A, 0x13, 0xC7, 0x2E,
                                                            0x91, 0x4B, 0xE8, 0x06};

std::string ScrambleText(const std::string& text);
std::string UnscrambleText(const std::string& scrambled);

class TCfgWriteStream {
public:
    explicit TCfgWriteStream(const std::string& fileName); // raises EFileError
    void WriteString(const std::string& text);

protected:
    std::ofstream FStream;
    std::string FFileName;
};

class TCfgReadStream {
public:
    explicit TCfgReadStream(const std::string& fileName); // raises EFileError
    // Raises Exception when the file ends inside a record.
    std::string ReadString();

protected:
    std::ifstream FStream;
};

class TCfgSaveSet : public TCfgWriteStream {
public:
    using TCfgWriteStream::TCfgWriteStream;
    // The window's property records, then the two separators.
    void SaveForm(QObject* window);

protected:
    QObject* FControl = nullptr;
};

class TCfgGetSet : public TCfgReadStream {
public:
    using TCfgReadStream::TCfgReadStream;
    // Reads one window section and applies it.
    void LoadForm(QObject* window);

protected:
    QObject* FControl = nullptr;
};

// Writes the whole file for the windows, in their order.
class TCfgAppSaveSet : public TCfgSaveSet {
public:
    TCfgAppSaveSet(const std::string& fileName, const std::vector<QObject*>& windows);
};

// Reads the whole file and applies it to the windows.
class TCfgAppGetSet : public TCfgGetSet {
public:
    TCfgAppGetSet(const std::string& fileName, const std::vector<QObject*>& windows);
};

// The property record of a control, or empty when it has no persistent property.
std::string PropertyRecord(QObject* component);
// Applies "name,property,value" to the window's control of that name.
void ApplyPropertyRecord(QObject* window, const std::string& record);

// Where the settings live: beside the program when a folianth.set already lies in its
// writable folder (a portable copy), else $XDG_CONFIG_HOME/folianth/folianth.set (by
// default ~/.config). Empty when neither variable names an absolute folder.
std::string SettingsFileName(const std::string& programFolder);
// Creates the folder of the settings file; raises EFileError with the reason when the
// settings cannot be saved there.
void PrepareSettingsFolder(const std::string& fileName);

void SaveSettings(const std::string& fileName, const std::vector<QObject*>& windows);
void LoadSettings(const std::string& fileName, const std::vector<QObject*>& windows);

} // namespace folianth
