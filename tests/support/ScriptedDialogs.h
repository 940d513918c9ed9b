// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Messages.h"

#include <QStringList>
#include <deque>

namespace vesikon::test {

// Dialogs for tests: questions take the next queued answer (Cancel when the
// queue is empty), file dialogs the next queued name, messages are recorded.
// Installs itself for its lifetime.
class ScriptedDialogs final : public UserDialogs {
public:
    ScriptedDialogs() { setDialogs(this); }
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    void queueAnswer(Answer a) { answers.push_back(a); }
    void queueFile(const QString& path) { files.push_back(path); }

    void showMessage(const QString& text) override { messages << text; }
    Answer ask(const QString& question) override
    {
        questions << question;
        if (answers.empty())
            return Answer::Cancel;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString openImageFile(const QString& folder) override
    {
        imageFolders << folder;
        return nextFile();
    }
    QString openFile(const QString&, const QString&) override { return nextFile(); }
    QString openFileIn(const QString&, const QString& folder, const QString& filter) override
    {
        fileFolders << folder + u' ' + filter;
        return nextFile();
    }
    QString saveFile(const QString&, const QString&) override { return nextFile(); }

    QStringList messages;
    QStringList questions;
    QStringList imageFolders; // where each picture dialog opened
    QStringList fileFolders;  // where each other file dialog opened, and its filter
    std::deque<Answer> answers;
    std::deque<QString> files;

private:
    QString nextFile()
    {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

} // namespace vesikon::test
