#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Every window of the client in each of its main states, built from sample
// data and shown, for tests that look at all of them the same way.
namespace WindowStates {

struct State
{
    QString name; // "window/state"
    std::function<std::unique_ptr<QWidget>()> build;
};

std::vector<State> all();
// Builds the state of that name; null if there is none.
std::unique_ptr<QWidget> build(const QString &name);

// Server rows used by the main window states: name, host, country, ping.
struct SampleServer
{
    QString name;
    QString host;
    QString country;
    QString ping;
};
std::vector<SampleServer> sampleServers();

} // namespace WindowStates
