#pragma once

// A read-only value in a sunken frame beside its caption, as the status panel and the
// statistics page show them. Assistive tools hear the caption as the field's name and its text
// as its value; the caption label stays its label (the buddy relation).

#include <QLabel>
#include <QString>

namespace q58 {

class ValueField : public QLabel {
    Q_OBJECT
public:
    // The caption is the accessible name; the text starts empty.
    explicit ValueField(const QString& caption, QWidget* parent = nullptr);

    // Sets the text and tells assistive tools of a change; the same text again does nothing.
    void SetValue(const QString& value);
    QString value() const { return text(); }
};

}  // namespace q58
