#pragma once
// Reading files whole, and hives mapped for a scan.
#include <QByteArray>
#include <QString>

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
