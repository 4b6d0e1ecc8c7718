-- Schema of the database the system is installed with. The build creates VelMs.db from this file in the
-- application directory when it is missing. The library creates no table itself, except SiteHistory in a
-- database that predates it (an existing VelMs.db is never replaced).
PRAGMA journal_mode = WAL;

CREATE TABLE IF NOT EXISTS VoiceRecord (
    DevID INTEGER,
    Type INTEGER,
    ZoneMagic INTEGER,
    GroupID INTEGER,
    Time TEXT
);
CREATE INDEX IF NOT EXISTS VoiceRecordTime ON VoiceRecord(Time);

-- The integrity record of each closed recording: its path relative to the data directory, size, SHA-256 of the
-- whole file, first and last frame times (ms since the epoch, UTC), the order of the closes, and the signed
-- manifest that lists it (null until one does); when the recording was deleted (retention, low space), when and
-- why, for the next manifest to list. The program also creates this table in older databases.
CREATE TABLE IF NOT EXISTS RecordingHash (
    Path TEXT PRIMARY KEY,
    Size INTEGER NOT NULL,
    Sha256 TEXT NOT NULL,
    FirstFrameMs INTEGER,
    LastFrameMs INTEGER,
    ClosedSeq INTEGER,
    Manifest TEXT,
    RemovedMs INTEGER,
    RemovedWhy TEXT
);
CREATE INDEX IF NOT EXISTS RecordingHashManifest ON RecordingHash(Manifest);

CREATE TABLE IF NOT EXISTS Terminal (
    ID INTEGER UNIQUE,
    Name TEXT
);

-- The last call-control status of each terminal (1-4), restored at start. The program also creates this
-- table in a database installed without it.
CREATE TABLE IF NOT EXISTS TerminalStatus (
    ID INTEGER PRIMARY KEY,
    Status INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS Panorama (
    serial TEXT UNIQUE,
    x INTEGER,
    y INTEGER,
    width INTEGER,
    height INTEGER,
    online_image TEXT,
    offline_image TEXT,
    maintenance_image TEXT,
    use_status INTEGER,
    name TEXT
);

-- The last configuration each device reported (the whole record as the program holds it) and whether it was
-- configured from this PC: a device that has not reported since start is still listed and exported. The
-- program also creates this table in older databases.
CREATE TABLE IF NOT EXISTS DeviceConfig (
    Serial TEXT PRIMARY KEY,
    DevType INTEGER,
    ReportedMs INTEGER,
    ConfiguredHere INTEGER NOT NULL DEFAULT 0,
    Config BLOB
);

-- When each station was last heard (ms since the epoch, UTC): a station silent since start still says since
-- when it is offline. The program also creates this table in older databases.
CREATE TABLE IF NOT EXISTS StationHeard (
    Serial TEXT PRIMARY KEY,
    HeardMs INTEGER NOT NULL
);

-- The site history: who changed what from this PC, and what devices changed on their own. Changes holds the
-- fields as a JSON array of {key, before, after}. The program also creates this table in older databases.
CREATE TABLE IF NOT EXISTS SiteHistory (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    TimeMs INTEGER NOT NULL,
    Operator TEXT,
    Source TEXT,
    Kind TEXT,
    Object TEXT,
    Changes TEXT
);
CREATE INDEX IF NOT EXISTS SiteHistoryTime ON SiteHistory(TimeMs);
