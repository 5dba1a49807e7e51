#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vantle {

// Base of every error this program throws. `description()` is the error's
// fixed text, the one a toast or a log line shows.
class Error : public std::exception {
public:
    explicit Error(QString description = {}) : m_description(std::move(description)) {}

    virtual QString description() const { return m_description; }

    const char* what() const noexcept override {
        m_what = description().toStdString();
        return m_what.c_str();
    }

private:
    QString m_description;
    mutable std::string m_what;
};

} // namespace vantle
