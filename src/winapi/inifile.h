#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class ReplacementSet;

// The encodings a profile file may have, told apart as Wine tells them: by a byte-order
// mark at its start (UTF-8, UTF-16 either way round), else Windows-1252.
enum class IniEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The largest INI file that is read; the game's own are a few KB. A larger one is treated
// as unreadable (reads give their defaults, writes are refused) without being read.
constexpr qint64 kMaxIniFileSize = 16 * 1024 * 1024;

// An INI file of the game with the semantics of the private-profile functions as Wine has
// them. The path is a Windows path of the game (or an absolute host path). Each operation
// reads the file as it is on disk when the object first needs it; writes replace the file
// atomically, keep its byte-order mark and encoding and every byte they do not change.
class IniFile {
public:
    // Immediate: every write replaces the file. OnUpdate: writes gather in memory and
    // UpdateFile() replaces the file once with all of them.
    enum WriteMode { Immediate, OnUpdate };
    // With `save`, writes only prepare the file's new content for that save (see
    // ReplacementSet), and reads see what the save prepared.
    explicit IniFile(QString fileName, WriteMode mode = Immediate, ReplacementSet* save = nullptr);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Every section name in file order, duplicates included (the list is emptied first).
    void ReadSections(QStringList& list);
    // The key names of a section in file order, duplicates included (emptied first).
    void ReadSection(const QString& section, QStringList& list);
    // name=value lines of a section, set as a string list's Values[] would be (not emptied first).
    void ReadSectionValues(const QString& section, QStringList& list);
    // Makes sure every write has reached the disk; in OnUpdate mode it writes the file,
    // raising the write error when that fails.
    void UpdateFile();

private:
    struct Line {
        qsizetype start; // first byte
        qsizetype end;   // end of the content, before the line end
        qsizetype next;  // start of the next line
    };
    struct Section {
        QString name;
        qsizetype header; // index of the header line
        qsizetype first;  // first line after the header
        qsizetype last;   // one past the last line of the section
    };

    void Load();
    // Reads the file from disk into the working bytes; false when it exists but cannot be read.
    bool ReadFromDisk(const QString& host);
    void Flush(const QString& host);
    QString Decode(QByteArrayView bytes) const;
    QByteArray Encode(QStringView text) const;
    void Parse();
    const Section* FindSection(const QString& section) const;
    // Index of the key's line in a section, or -1.
    qsizetype FindKey(const Section& s, const QString& key) const;
    bool KeyOfLine(qsizetype line, QString& key, qsizetype& eq) const;
    [[noreturn]] void RaiseWriteError() const;

    QString m_fileName;
    WriteMode m_mode;
    ReplacementSet* m_save; // the save its writes belong to, if any
    bool m_loaded = false;
    bool m_dirty = false;
    IniEncoding m_encoding = IniEncoding::Ansi;
    QByteArray m_data; // Windows-1252 for an ANSI file, else UTF-8 without the mark
    QList<Line> m_lines;
    QList<Section> m_sections;
};

// Splits a list of names the way the 16384-byte buffer of the Windows profile functions
// passes them: names beyond it are cut off, and an empty name ends the list.
QStringList CutNameList(const QStringList& names, qsizetype bufferSize = 16384);
