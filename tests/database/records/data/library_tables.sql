-- The record tables of a library, as the records read and write them: one
-- integer primary key per table, every other column nullable so that
-- partial rows can be inserted.
BEGIN TRANSACTION;
CREATE TABLE resource (
    id INTEGER PRIMARY KEY,
    uid TEXT,
    title TEXT,
    sort TEXT,
    type TEXT,
    genre TEXT,
    language TEXT,
    pubblicationDate DATE,
    rating REAL,
    status INTEGER DEFAULT 0,
    audience TEXT,
    rightsHolder TEXT,
    pictureID INTEGER DEFAULT 0
);
CREATE TABLE resourceFormat (
    id INTEGER PRIMARY KEY,
    resourceID INTEGER,
    format TEXT,
    length REAL,
    lengthUnit TEXT,
    description TEXT,
    locationID INTEGER DEFAULT 0
);
CREATE TABLE location (id INTEGER PRIMARY KEY, type TEXT, label TEXT, data BLOB);
CREATE TABLE pictures (id INTEGER PRIMARY KEY, picture BLOB, label TEXT);
CREATE TABLE annotations (id INTEGER PRIMARY KEY, role TEXT, content TEXT);
CREATE TABLE reviews (id INTEGER PRIMARY KEY, content TEXT, pubDate DATE, source TEXT);
CREATE TABLE collection (
    id INTEGER PRIMARY KEY,
    uid TEXT,
    title TEXT,
    sort TEXT,
    rating REAL,
    accrualPolicy TEXT,
    accrualPeriodicity TEXT,
    pictureID INTEGER DEFAULT 0,
    locationID INTEGER DEFAULT 0
);
CREATE TABLE contributor (
    id INTEGER PRIMARY KEY,
    name TEXT,
    sort TEXT,
    descriptionID INTEGER DEFAULT 0,
    locationID INTEGER DEFAULT 0,
    pictureID INTEGER DEFAULT 0
);
CREATE TABLE dbobject_history (
    id INTEGER PRIMARY KEY,
    objID TEXT,
    creationDate DATETIME,
    modificationDate DATETIME
);
COMMIT;
