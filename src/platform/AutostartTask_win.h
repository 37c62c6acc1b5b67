#pragma once

#include <QString>

// Starting with the user's log-on through a Task Scheduler task. Windows
// skips Run values of programs that ask for elevation, which the client
// does; a task of this user's log-on, run with the highest privileges,
// starts it. Only for the current user: never machine-wide.
namespace AutostartTask {

// The task's name in the scheduler's root folder: one per user, as two
// accounts of the machine each have their own.
QString taskName(const QString &applicationName, const QString &userId);

// The task's definition: log-on of userId starts programPath (quoted by the
// scheduler itself), with the highest privileges, interactively, with no
// time limit and on batteries too.
QString definition(const QString &programPath, const QString &userId);

// The current user as DOMAIN\name; empty when Windows does not say.
QString currentUserId();

// Registers (or replaces) the task; false when the scheduler refused.
bool registerTask(const QString &applicationName, const QString &programPath);

// Whether the task is registered and enabled.
bool isRegistered(const QString &applicationName);

// Removes the task; true when none is left.
bool remove(const QString &applicationName);

} // namespace AutostartTask
