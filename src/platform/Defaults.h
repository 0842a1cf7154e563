#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace vantora {

// A typed key-value store kept as one JSON object in a file. Booleans, 64-bit
// integers, reals, texts, lists and dictionaries keep their type across runs.
// Every change is written at once, atomically. A file that cannot be parsed is
// moved aside, never deleted, and the store starts empty.
class Defaults
{
public:
    explicit Defaults(QString filePath);

    // The user's store: $XDG_CONFIG_HOME/vantora/defaults.json.
    static Defaults& standard();
    static QString standardFilePath();

    QString filePath() const { return path_; }

    // An invalid QVariant when the key is absent. A JSON null reads as a
    // present value of type std::nullptr_t, so it is never mistaken for absent.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const { return values_.contains(key); }
    QStringList keys() const { return values_.keys(); }

    // The text under key, when the stored value is text.
    std::optional<QString> string(const QString& key) const;
    // True for a stored true or a non-zero number; false otherwise.
    bool boolValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Reads the file again, dropping what is in memory.
    void reload();

private:
    void load();
    void save() const;
    void moveAside(const QString& reason);

    QString path_;
    QVariantMap values_;
};

} // namespace vantora
