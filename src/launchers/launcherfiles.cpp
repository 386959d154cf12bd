#include "launchers/launcherfiles.h"

#include "os/filename.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

namespace {

// Flow collections ([ and {) nested deeper than any launcher writes them are passed over
// before the parser sees them. Block nesting costs a line's indentation a level, so a file
// within the size limit cannot nest deep enough to matter.
bool ShallowYaml(const QByteArray& yaml) {
    int depth = 0;
    for (const char c : yaml) {
        if (c == '[' || c == '{') {
            if (++depth > 64) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

QString ExpandHome(QString path, const QString& home) {
    if (path == QStringLiteral("~")) return home;
    if (path.startsWith(QStringLiteral("~/"))) return home + path.mid(1);
    return path;
}

} // namespace

QStringList SteamLibraryPaths(const QByteArray& vdf) {
    // Text KeyValues: quoted strings (with \ escapes), braces, // comments. Read as a stream of
    // key-value pairs, keeping only the paths: "path" "/..." in a library's block, or, in the
    // older format, a numbered key whose value is the path itself.
    QStringList paths;
    QByteArray key, text;
    bool haveKey = false;
    for (qsizetype i = 0; i < vdf.size();) {
        const char c = vdf[i];
        if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            while (i < vdf.size() && vdf[i] != '\n')
                ++i;
        } else if (c == '"') {
            text.clear();
            for (++i; i < vdf.size() && vdf[i] != '"'; ++i) {
                if (vdf[i] == '\\' && i + 1 < vdf.size()) ++i;
                text += vdf[i];
            }
            ++i;
            if (!haveKey) {
                key = text;
                haveKey = true;
                continue;
            }
            haveKey = false;
            bool numbered = false;
            key.toULongLong(&numbered);
            if ((key.compare("path", Qt::CaseInsensitive) == 0 || numbered) && text.startsWith('/'))
                paths << QString::fromUtf8(text);
        } else {
            if (c == '{' || c == '}') haveKey = false; // a key opened a block, or a block ended
            ++i;
        }
    }
    return paths;
}

namespace {
// Follows a YAML document's events to the scalar under nested keys of its top mapping,
// keeping only the open mappings and sequences: no tree of the whole file is built, so a
// file of a million list entries costs no more memory than a small one. A file of more
// nodes than any launcher writes is given up early (as broken), so it costs little time too.
class KeyPathFinder : public YAML::EventHandler {
public:
    explicit KeyPathFinder(std::initializer_list<const char*> keys) : m_keys(keys.begin(), keys.end()) {}
    const std::optional<std::string>& Found() const { return m_found; }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override { Leaf(std::nullopt); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
        const auto it = m_anchors.find(anchor);
        Leaf(it == m_anchors.end() ? std::nullopt : std::optional<std::string>(it->second));
    }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override {
        if (anchor != YAML::NullAnchor) m_anchors[anchor] = value;
        Leaf(value);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        Open(false);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        Open(true);
    }
    void OnMapEnd() override { Close(); }

private:
    struct Frame {
        bool map = false;
        bool atKey = true; // in a mapping: the next node is a key
        int level = -1;    // the index into m_keys that this mapping's keys are matched with; -1 off the path
        bool keyMatches = false;
    };
    // Whether the node that starts now is the value of the key that m_keys names at `level`.
    int ValueLevel() const {
        if (m_stack.empty()) return -1;
        const Frame& f = m_stack.back();
        return f.map && !f.atKey && f.level >= 0 && f.keyMatches ? f.level : -1;
    }
    void Count() {
        if (++m_nodes > 50000) throw std::length_error("too many YAML nodes");
    }
    void Leaf(const std::optional<std::string>& value) {
        Count();
        if (m_stack.empty()) return;
        Frame& f = m_stack.back();
        if (f.map && f.atKey) {
            f.keyMatches = f.level >= 0 && value && *value == m_keys[size_t(f.level)];
            f.atKey = false;
            return;
        }
        if (ValueLevel() == int(m_keys.size()) - 1 && !m_found && value) m_found = value;
        if (f.map) f.atKey = true;
    }
    void Open(bool map) {
        Count();
        int level = -1;
        if (m_stack.empty())
            level = map ? 0 : -1;
        else if (const int parent = ValueLevel(); parent >= 0 && parent + 1 < int(m_keys.size()) && map)
            level = parent + 1;
        // A mapping or sequence used as a key matches no key.
        if (!m_stack.empty() && m_stack.back().map && m_stack.back().atKey) m_stack.back().keyMatches = false;
        m_stack.push_back({map, true, level, false});
    }
    void Close() {
        m_stack.pop_back();
        if (!m_stack.empty() && m_stack.back().map) m_stack.back().atKey = !m_stack.back().atKey;
    }

    std::vector<std::string> m_keys;
    std::vector<Frame> m_stack;
    std::map<YAML::anchor_t, std::string> m_anchors;
    std::optional<std::string> m_found;
    int m_nodes = 0;
};

// The path a YAML file gives under nested keys, "~" expanded; empty when it gives none or the
// file is broken (a broken file is passed over).
QString YamlPath(const QByteArray& yaml, std::initializer_list<const char*> keys, const QString& home) {
    if (!ShallowYaml(yaml)) return QString();
    try {
        std::istringstream in(yaml.toStdString());
        YAML::Parser parser(in);
        KeyPathFinder finder(keys);
        parser.HandleNextDocument(finder);
        if (!finder.Found()) return QString();
        return ExpandHome(QString::fromStdString(*finder.Found()), home);
    } catch (const std::exception&) {
        return QString();
    }
}
} // namespace

QString LutrisPrefix(const QByteArray& yaml, const QString& home) {
    return YamlPath(yaml, {"game", "prefix"}, home);
}

QString LutrisProgram(const QByteArray& yaml, const QString& home) {
    const QString exe = YamlPath(yaml, {"game", "exe"}, home);
    return exe.startsWith(u'/') ? exe : QString();
}

QString BottlesCustomPath(const QByteArray& yaml, const QString& home) {
    return YamlPath(yaml, {"custom_bottles_path"}, home);
}

QStringList HeroicPrefixes(const QByteArray& json, const QString& home, const QString& defaultPrefix) {
    QStringList prefixes;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return prefixes;
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().isObject()) continue;
        const QJsonObject game = it.value().toObject();
        const QJsonValue named = game.value(QStringLiteral("winePrefix"));
        const QString prefix = named.isString() ? ExpandHome(named.toString(), home) : defaultPrefix;
        if (prefix.isEmpty() || prefixes.contains(prefix)) continue;
        // A Proton prefix keeps its Wine prefix below pfx/; take whichever holds the hives.
        prefixes << prefix + QStringLiteral("/pfx") << prefix;
    }
    return prefixes;
}

namespace {
// Heroic's global settings: defaultSettings of its config.json, or settings in the newer
// {"version": "v1", "settings": {...}}.
QJsonObject HeroicGlobalSettings(const QByteArray& configJson) {
    const QJsonObject all = QJsonDocument::fromJson(configJson).object();
    const QJsonValue older = all.value(QStringLiteral("defaultSettings"));
    return (older.isObject() ? older : all.value(QStringLiteral("settings"))).toObject();
}
QString HeroicSetting(const QByteArray& configJson, const QString& key, const QString& home) {
    const QJsonValue named = HeroicGlobalSettings(configJson).value(key);
    return named.isString() ? ExpandHome(named.toString(), home) : QString();
}
} // namespace

QString HeroicDefaultPrefix(const QByteArray& configJson, const QString& home) {
    const QString named = HeroicSetting(configJson, QStringLiteral("winePrefix"), home);
    return named.isEmpty() ? home + QStringLiteral("/Games/Heroic/Prefixes/default") : named;
}

QString HeroicInstallPath(const QByteArray& configJson, const QString& home) {
    const QString named = HeroicSetting(configJson, QStringLiteral("defaultInstallPath"), home);
    return named.startsWith(u'/') ? named : home + QStringLiteral("/Games/Heroic");
}

QString PortProtonFolder(const QByteArray& conf, const QString& home) {
    const QString line = DecodeFileName(conf.left(conf.indexOf('\n'))).trimmed();
    return line.startsWith(u'/') || line.startsWith(u'~') ? ExpandHome(line, home) : QString();
}

QString MinigalaxyInstallDir(const QByteArray& configJson, const QString& home) {
    const QJsonValue dir = QJsonDocument::fromJson(configJson).object().value(QStringLiteral("install_dir"));
    if (dir.isString() && !dir.toString().isEmpty()) return ExpandHome(dir.toString(), home);
    return home + QStringLiteral("/GOG Games");
}

QStringList LegendaryPrefixes(const QByteArray& ini, const QString& home) {
    QStringList prefixes;
    for (const QByteArray& raw : ini.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || line.startsWith(';') || line.startsWith('#')) continue;
        const QByteArray key = line.left(eq).trimmed();
        if (key != "wine_prefix" && key != "WINEPREFIX") continue;
        const QString value = ExpandHome(DecodeFileName(line.mid(eq + 1).trimmed()), home);
        if (value.startsWith(u'/') && !prefixes.contains(value)) prefixes << value;
    }
    return prefixes;
}

QStringList WineMenuEntryPrefixes(const QByteArray& desktop) {
    // Wine writes "Exec=env WINEPREFIX="<prefix>" wine ..." with the prefix's bytes as they are;
    // other tools escape as desktop entries do or leave the quotes out. Each reading is a
    // candidate; only one that holds a prefix counts.
    QStringList prefixes;
    for (const QByteArray& raw : desktop.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r')) line.chop(1);
        if (!line.startsWith("Exec=")) continue;
        QByteArray rest = line.mid(5).trimmed();
        if (!rest.startsWith("env ")) continue;
        rest = rest.mid(4).trimmed();
        if (rest.startsWith("\"WINEPREFIX=")) rest = "WINEPREFIX=\"" + rest.mid(12);
        if (!rest.startsWith("WINEPREFIX=")) continue;
        rest = rest.mid(11);
        auto add = [&prefixes](const QByteArray& bytes) {
            const QString path = DecodeFileName(bytes);
            if (path.startsWith(u'/') && !prefixes.contains(path)) prefixes << path;
        };
        if (!rest.startsWith('"')) {
            const qsizetype end = rest.indexOf(' ');
            add(end < 0 ? rest : rest.left(end));
            continue;
        }
        // Every closing quote followed by a blank or the end gives one reading, raw and with
        // the escapes \", \`, \$ and \\ undone.
        for (qsizetype q = 1; q < rest.size(); ++q) {
            if (rest[q] != '"' || (q + 1 < rest.size() && rest[q + 1] != ' ')) continue;
            const QByteArray text = rest.mid(1, q - 1);
            add(text);
            QByteArray unescaped;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && i + 1 < text.size() && QByteArrayView("\"`$\\").contains(text[i + 1]))
                    ++i;
                unescaped += text[i];
            }
            add(unescaped);
        }
    }
    return prefixes;
}
