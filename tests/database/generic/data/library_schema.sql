-- A small library: one column of every kind the layer maps, records that
-- link to pictures and locations, names that need quoting, a table with a
-- two-column key and one without a key. Written the way dumps are, inside
-- its own transaction.
BEGIN TRANSACTION;
CREATE TABLE resource (
    id INTEGER PRIMARY KEY,
    title TEXT,
    sort VARCHAR(80),
    code TEXT,
    rating REAL,
    score FLOAT,
    price CURRENCY,
    pages INTEGER,
    size BIGINT,
    finished BOOLEAN,
    pubDate DATE,
    added DATETIME,
    readAt TIME,
    notes BLOB,
    pictureID INTEGER,
    locationID INTEGER
);
CREATE TABLE pictures (id INTEGER PRIMARY KEY, picture BLOB);
CREATE TABLE location (id INTEGER PRIMARY KEY, type TEXT, label TEXT, data BLOB);
CREATE TABLE "book list" (id INTEGER PRIMARY KEY, "first name" TEXT);
CREATE TABLE pair (a INTEGER, b INTEGER, note TEXT, PRIMARY KEY (a, b));
CREATE TABLE plain (x TEXT, y INTEGER);
CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE person (name TEXT PRIMARY KEY, age INTEGER);
PRAGMA user_version = 3;
COMMIT;
