

/*
 * Turns file names between raw bytes and QString without losing a byte, and puts file system
 * queries on top of that. A byte outside valid UTF-8 becomes one lone low surrogate, and encoding
 * has to tell that surrogate from the second half of a real pair. Functions that take a QString
 * path encode it just before the system call and decode what comes back. Failure shows as false,
 * an empty value or nullopt, and no state is kept between calls.
 */
#include "os/filename.h"
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Length of the valid UTF-8 sequence at `p` (at most `n` bytes), 0 when it is not one.
int Utf8Sequence(const unsigned char* p, qsizetype n) {
    // Needs n >= 1, as the first byte is read unchecked.
    const unsigned char c = p[0];
    int length;
    char32_t min;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
    // character.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < length) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. C3 A4 gives 3, then 3 << 6 | 0x24 = 0xE4.
    char32_t cp = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refusing surrogates keeps U+DC80 to U+DCFF free for escaped bytes: ED B2 80, which would
    // spell U+DC80, is escaped as three single bytes instead.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool IsEscapedByte(char16_t u) {
    return u >= 0xDC80 && u <= 0xDCFF;
}

// Whether the code unit at `i` stands for a byte that is no UTF-8 (a lone low surrogate of the
// escaped range, not the second half of a pair).
bool EscapedByteAt(QStringView name, qsizetype i) {
    const char16_t u = name[i].unicode();
    return IsEscapedByte(u) && !(i > 0 && QChar::isHighSurrogate(name[i - 1].unicode()));
}

QString HexEscape(int value) {
    return QStringLiteral("\\x") + QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

QString DecodeFileName(QByteArrayView bytes) {
    // Most names are UTF-8 throughout: decoded in one go.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype valid = 0;
    while (valid < bytes.size()) {
        const int length = Utf8Sequence(data + valid, bytes.size() - valid);
        if (length == 0) break;
        valid += length;
    }
    QString name = QString::fromUtf8(bytes.first(valid));
    for (qsizetype i = valid; i < bytes.size();) {
        const int length = Utf8Sequence(data + i, bytes.size() - i);
        if (length == 0) {
            // 0xE4 becomes U+DCE4. Only one byte is consumed, so a valid sequence that starts
            // right after it is still found.
            name += QChar(char16_t(0xDC00 + data[i]));
            ++i;
        } else {
            name += QString::fromUtf8(reinterpret_cast<const char*>(data + i), length);
            i += length;
        }
    }
    return name;
}

QByteArray EncodeFileName(QStringView name) {
    bool escaped = false;
    // A coarse test: the low half of a real pair can fall in the range too (U+1F480 is D83D DC80),
    // and the loop below then sorts it out.
    for (const QChar c : name)
        escaped = escaped || IsEscapedByte(c.unicode());
    if (!escaped) return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (EscapedByteAt(name, i)) {
            bytes += char(u - 0xDC00);
            continue;
        }
        qsizetype end = i + 1;
        if (QChar::isHighSurrogate(u) && end < name.size() && QChar::isLowSurrogate(name[end].unicode()))
            ++end;
        bytes += name.sliced(i, end - i).toUtf8();
        i = end - 1;
    }
    return bytes;
}

// The cases depend on their order: tab and newline must come before the control range, or they
// would turn into \x09 and \x0A even with `escapeBackslash`.
QString ReadableFileName(QStringView name, bool escapeBackslash) {
    QString text;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (EscapedByteAt(name, i)) {
            text += HexEscape(u - 0xDC00);
        } else if (escapeBackslash && u == u'\\') {
            text += QStringLiteral("\\\\");
        } else if (escapeBackslash && u == u'\t') {
            text += QStringLiteral("\\t");
        } else if (escapeBackslash && u == u'\n') {
            text += QStringLiteral("\\n");
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            text += HexEscape(u);
        } else {
            text += name[i];
        }
    }
    return text;
}

QString ReadableFileName(const std::string& bytes) {
    return ReadableFileName(DecodeFileName(QByteArray::fromStdString(bytes)));
}

bool IsDirectory(const QString& path) {
    struct stat st;
    return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const QString& path) {
    struct stat st;
    return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const QString& path) {
    struct stat st;
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

std::optional<QString> LinkTarget(const QString& path) {
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the length is passed along; a result that fills the
    // buffer may be cut and is dropped.
    const ssize_t n = ::readlink(EncodeFileName(path).constData(), target, sizeof target);
    if (n < 0 || size_t(n) >= sizeof target) return std::nullopt;
    return DecodeFileName(QByteArrayView(target, n));
}

std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which is freed here after the copy.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string result = resolved;
    std::free(resolved);
    return result;
}

QString CanonicalPath(const QString& path) {
    const std::string real = RealPath(EncodeFileName(path).toStdString());
    return real.empty() ? QString() : DecodeFileName(QByteArray::fromStdString(real));
}

QString DeviceInodeName(const QString& path) {
    struct stat st;
    if (::stat(EncodeFileName(path).constData(), &st) != 0) return QString();
    return QStringLiteral("%1-%2").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16);
}

// A folder that cannot be opened gives the same empty list as a folder without entries.
QStringList FolderEntries(const QString& dir) {
    QStringList entries;
    DIR* d = ::opendir(EncodeFileName(dir).constData());
    if (!d) return entries;
    while (dirent* e = ::readdir(d)) {
        const QByteArrayView name(e->d_name);
        if (name != "." && name != "..") entries << DecodeFileName(name);
    }
    ::closedir(d);
    return entries;
}
