#pragma once
#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

// Replaces a file's whole content so that a crash at any moment leaves either the old or
// the new content: the data goes to a new file beside it, is synced, and is renamed over the
// old one. A symlink is followed, so its target changes; the old file's mode is kept.
// Returns false with errno set when the file could not be written; the old file is untouched.
bool WriteFileAtomically(const QString& hostPath, QByteArrayView data);
// The same with the content given in pieces, written one after the other.
bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces);

// One save of several files that takes effect as a whole. While it lives, every
// WriteFileAtomically of this thread only prepares the file's new content (complete and
// synced in a temporary beside it, which stays unnamed until the commit where the file system
// allows it) and reads of that file see the new content.
// Commit() then writes an intent record (which temporary replaces which file) into the
// state folder, renames every temporary over its file with nothing slow in between, and
// removes the record: a kill at any moment leaves every file of the set old, or every file
// new once FinishInterruptedSaves has run. What is not committed is dropped.
class ReplacementSet {
public:
    ReplacementSet();
    ~ReplacementSet();
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;

    bool Add(const QString& hostPath, std::initializer_list<QByteArrayView> pieces);
    // The temporary holding a file's prepared content, if the set has one.
    std::optional<QString> PreparedContent(const QString& hostPath) const;
    // Takes a prepared file out of the set again.
    void Drop(const QString& hostPath);
    // False when a rename failed (the record stays, and the next start carries the rest out).
    // Where the state folder cannot be written the files are replaced without a record.
    bool Commit();
    // The set of this thread's save, if one is open.
    static ReplacementSet* Active();

private:
    struct Files;
    std::unique_ptr<Files> m_files;
    ReplacementSet* m_outer; // an inner set leaves everything to the outermost one
};

// Where the intent records are kept: $XDG_STATE_HOME/quelvaris-config (else
// ~/.local/state/quelvaris-config) unless set here.
void SetSaveStateFolder(const QString& folder);
// Carries out every save whose process was killed after its record was written, and removes
// damaged records; saves of running processes are left alone.
void FinishInterruptedSaves();

// Whether saves may start with an unnamed temporary file (O_TMPFILE); off, they take the
// named way that file systems without such files (vfat, some FUSE mounts) always take.
void AllowUnnamedTemporaries(bool allowed);

// Reads a whole file. Returns false when it does not exist, cannot be read, or is larger
// than maxSize bytes (then it is not read at all); a negative maxSize sets no limit.
bool ReadWholeFile(const QString& hostPath, QByteArray& data, qint64 maxSize = -1);

// True when the host file exists and its mode carries no write bit at all (the read-only
// attribute as Wine shows it), or the current user may not write it.
bool IsWriteProtected(const QString& hostPath);

// A file mapped read-only for the time of one operation, so that a large file is scanned
// without copying it. Empty when the file does not exist or is no regular file.
// A file cut short while it is mapped (rewritten in place by another program) does not
// kill the program: the pages past its new end read as zeros, and Intact() turns false.
class MappedFile {
public:
    // `sparse`: only a few pages will be read, so the kernel maps no neighbours in advance.
    explicit MappedFile(const QString& hostPath, bool sparse = false);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool IsOpen() const { return m_open; }
    // The content without a copy; valid while the object lives.
    QByteArray Bytes() const;
    // False once a page was found cut off, or when the file's size or modification time
    // changed since it was mapped: what was read may be a mix of two versions and must not be trusted.
    bool Intact() const;

private:
    QByteArray m_copy; // the content read, where no guard was free for a mapping
    int m_slot = -1;
    int m_fd = -1;
    qint64 m_mtimeNs = 0;
    bool m_open = false;
    void* m_address = nullptr;
    size_t m_size = 0;
};
