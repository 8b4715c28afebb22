-- The import session database: built in memory from this script for every
-- import session, and gone with it. Nothing of it reaches the library.
-- Table and column names are read by the import item and the session
-- database exactly as written here: frozen.

BEGIN TRANSACTION;

-- The values the short form offers: one row per value and role ("aut",
-- "pbl", "booktype", "genre", "collection"). Values compare without regard
-- to the letter case of ASCII letters, like the rest of the program's texts.
CREATE TABLE lists (
    id INTEGER PRIMARY KEY,
    role TEXT,
    content TEXT COLLATE NOCASE
);
CREATE INDEX lists_role_content ON lists (role, content);

-- One row per staged book (DBResourceForImport). Lists are packed texts;
-- "picture" holds the cover's encoded bytes. It is declared BINARY, not
-- BLOB: the generic layer decodes a BLOB column named "picture" into a
-- picture on every read, and covers here stay bytes until they are shown.
CREATE TABLE resource (
    id INTEGER PRIMARY KEY,
    uid TEXT,
    title TEXT COLLATE NOCASE,
    sort TEXT,
    type TEXT,
    genre TEXT,
    language TEXT,
    publisher TEXT,
    description TEXT,
    audience TEXT,
    collection TEXT,
    indexInCollection REAL,                  -- a fraction kept (2.5: a book between two)
    status INTEGER,
    rating REAL,
    pubblicationDate TEXT,
    pageCount INTEGER,
    imageCount INTEGER,
    source TEXT,
    metasource TEXT,
    citrawdata TEXT,
    loaded INTEGER,
    picture BINARY,
    pictureURL TEXT,
    authors TEXT,
    authorsSort TEXT,
    keywords TEXT,
    notes TEXT,
    identifiers TEXT,
    rightsHolder TEXT,
    urlpath TEXT,
    urllocpath TEXT
);

-- The reviews of the staged books, by the "id" of their row.
CREATE TABLE reviews (
    id INTEGER PRIMARY KEY,
    resource_id INTEGER,
    content TEXT,
    pubDate TEXT,
    source TEXT
);
CREATE INDEX reviews_resource ON reviews (resource_id);

COMMIT;
