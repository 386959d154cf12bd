#pragma once
#include <QByteArray>
#include <QString>
#include <initializer_list>

// Replaces a file's whole content so that a crash at any moment leaves either the old or
// the new content: the data goes to a new file beside it, is synced, and is renamed over the
// old one. A symlink is followed, so its target changes; the old file's mode is kept.
// Returns false with errno set when the file could not be written; the old file is untouched.
bool WriteFileAtomically(const QString& hostPath, QByteArrayView data);
// The same with the content given in pieces, written one after the other.
bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces);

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

private:
    bool m_open = false;
    void* m_address = nullptr;
    size_t m_size = 0;
};
