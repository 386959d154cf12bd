#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// An INI file of the game with the semantics of the Windows private-profile functions.
// The path is a Windows path of the game (or an absolute host path); bytes are Windows-1252.
// Each operation reads the file as it is on disk when the object first needs it; writes
// replace the file atomically and keep every byte they do not change.
class IniFile {
public:
    explicit IniFile(QString fileName);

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
    // Makes sure every write has reached the disk.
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
    void Parse();
    const Section* FindSection(const QString& section) const;
    // Index of the key's line in a section, or -1.
    qsizetype FindKey(const Section& s, const QString& key) const;
    bool KeyOfLine(qsizetype line, QString& key, qsizetype& eq) const;
    [[noreturn]] void RaiseWriteError() const;

    QString m_fileName;
    bool m_loaded = false;
    QByteArray m_data;
    QList<Line> m_lines;
    QList<Section> m_sections;
};

// Splits a list of names the way the 16384-byte buffer of the Windows profile functions
// passes them: names beyond it are cut off, and an empty name ends the list.
QStringList CutNameList(const QStringList& names, qsizetype bufferSize = 16384);
