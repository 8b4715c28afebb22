#pragma once
// A dialog service that answers every dialog without a person and keeps
// what was asked (the window, pane and shell tests): alerts are noted,
// confirmations and questions get the answers set, file dialogs the files
// set (none: cancelled). Header only; for test programs that draw.

#include "core/gui/DialogService.h"

#include <QList>
#include <QStringList>

class Answerer final : public DialogService {
public:
    void showAlert(const Alert& alert) override { alerts.append(alert); }
    bool confirm(const Alert& alert) override
    {
        confirmations.append(alert);
        return confirmAnswer;
    }
    Answer ask(const Alert& alert) override
    {
        questions.append(alert);
        return askAnswer;
    }
    QStringList chooseFiles(const FileRequest& request) override
    {
        requests.append(request);
        return files;
    }
    QStringList alertMessages() const
    {
        QStringList messages;
        for (const Alert& a : alerts)
            messages.append(a.message);
        return messages;
    }
    QList<Alert> alerts;
    QList<Alert> confirmations;
    QList<Alert> questions;
    QList<FileRequest> requests;
    QStringList files;
    bool confirmAnswer = false;
    Answer askAnswer = Answer::Cancel;
};
