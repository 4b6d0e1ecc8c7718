#pragma once

#include "VelHalApiGlobal.h"

#include <QString>

// The modes of what the program creates in its data directory, decided once from the directory itself.
// Private (any ordinary directory): folders 0750, files 0640, files holding secrets (the settings file keeps the
// API's tokens) 0600. Shared: a setgid directory whose group is not the user's own primary group, the way a
// group of operators shares one site (`install -d -g velms -m 2770 DIR`): folders 2770, files 0660, secrets
// included, so that every operator of the group reads and writes everything the others made.
class VELHALAPI_EXPORT DataModes
{
public:
    enum Kind { Private, Shared };

    explicit DataModes(Kind kind = Private);

    // Shared when `dir` is a setgid directory whose group differs from the process's primary group. A
    // directory that does not exist yet is judged by the nearest folder above it that does: the folders made
    // under a setgid folder take its group and its setgid bit.
    static DataModes decide(const QString &dir);

    Kind kind() const { return m_kind; }
    // "private" or "shared", for the log.
    const char *name() const;
    int dirMode() const;
    int fileMode() const;
    int secretMode() const;
    // The process's creation mask that gives the same modes to what is created without an explicit mode.
    int creationMask() const;

    // Sets the process's creation mask (process-wide; no effect where there is none).
    void applyCreationMask() const;
    // Gives `path` the mode of a folder, a file or a secret file; false (errno kept) when it cannot be changed,
    // e.g. another operator's file in a shared directory. Never follows a symbolic link.
    bool setDirMode(const QString &path) const;
    bool setFileMode(const QString &path) const;
    bool setSecretMode(const QString &path) const;

private:
    Kind m_kind;
};
