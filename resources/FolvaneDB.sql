-- The library database "Folvane.fvl": created once from this script, on a
-- new, empty file, in one transaction. Nothing else in the program creates or
-- alters a table, a view or an index, except the quick search's text index
-- ("resource_search", its three triggers and "resource_search_pending") and
-- the contributor links' index by contributor, role and book (it replaces
-- the one by contributor and role below), which the library adds when it
-- opens a file of an older schema version, new files included.
--
-- Every table has the integer primary key "id", which is SQLite's row id.
-- Every other column takes an empty value: writers insert partial rows.
-- A column whose name ends in "ID" holds the id of a row of another table;
-- 0 or less means none. Foreign keys are not enforced: the writers keep the
-- references, and removals follow the links the record classes declare.
-- Dates are text: "YYYY-MM-DD" for DATE, "YYYY-MM-DD hh:mm:ss" for DATETIME.
-- Table and column names are read by the record classes exactly as written
-- here, letter case included: frozen.

BEGIN TRANSACTION;

-- One row per book.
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

-- One row per stored file of a book.
CREATE TABLE resourceFormat (
    id INTEGER PRIMARY KEY,
    resourceID INTEGER,
    format TEXT,
    length REAL,
    lengthUnit TEXT,
    description TEXT,
    locationID INTEGER DEFAULT 0
);

-- One stored data reference (a path, a URL, a bookmark, embedded data).
CREATE TABLE location (
    id INTEGER PRIMARY KEY,
    type TEXT,
    label TEXT,
    data BLOB
);

-- One stored image: covers of books and collections, contributors' pictures.
CREATE TABLE pictures (
    id INTEGER PRIMARY KEY,
    picture BLOB,
    label TEXT
);

-- One text with a role: "note", "kwd", "descrpt", "source", "citraw", "uid".
CREATE TABLE annotations (
    id INTEGER PRIMARY KEY,
    role TEXT,
    content TEXT
);

-- One review of a book or a collection; "source" "myreview" is the user's own.
CREATE TABLE reviews (
    id INTEGER PRIMARY KEY,
    content TEXT,
    pubDate DATE,
    source TEXT
);

-- One collection or series.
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

-- One author or publisher; the role is on each link row.
CREATE TABLE contributor (
    id INTEGER PRIMARY KEY,
    name TEXT,
    sort TEXT,
    descriptionID INTEGER DEFAULT 0,
    locationID INTEGER DEFAULT 0,
    pictureID INTEGER DEFAULT 0
);

-- When a record was added and last saved; objID is "<table>|<id>".
CREATE TABLE dbobject_history (
    id INTEGER PRIMARY KEY,
    objID TEXT,
    creationDate DATETIME,
    modificationDate DATETIME
);

-- Membership of a book in a collection (resourceID, collectionID and the
-- book's number from 1), or a review of a collection (collectionID, reviewID).
CREATE TABLE resource_collection_link (
    id INTEGER PRIMARY KEY,
    resourceID INTEGER,
    collectionID INTEGER,
    resourceIndexInCollection INTEGER,
    reviewID INTEGER
);

-- A contributor of a book in one role ("aut", "pbl"), at a position from 1.
CREATE TABLE resource_contributor_link (
    id INTEGER PRIMARY KEY,
    resourceID INTEGER,
    contributorID INTEGER,
    role TEXT,
    contributorIndexInList INTEGER
);

CREATE TABLE resource_annotations_link (
    id INTEGER PRIMARY KEY,
    resourceID INTEGER,
    annotationsID INTEGER
);

CREATE TABLE resource_reviews_link (
    id INTEGER PRIMARY KEY,
    resourceID INTEGER,
    reviewID INTEGER
);

CREATE TABLE collection_annotations_link (
    id INTEGER PRIMARY KEY,
    collectionID INTEGER,
    annotationsID INTEGER
);

-- Look-ups that every list, join and write makes.
CREATE INDEX resource_sort_idx ON resource (sort);
CREATE INDEX resource_genre_idx ON resource (genre);
CREATE INDEX resource_uid_idx ON resource (uid);
CREATE INDEX resourceFormat_resource_idx ON resourceFormat (resourceID);
CREATE INDEX annotations_role_content_idx ON annotations (role, content);
CREATE INDEX collection_title_idx ON collection (title);
CREATE INDEX contributor_name_idx ON contributor (name);
CREATE INDEX dbobject_history_obj_idx ON dbobject_history (objID);
CREATE INDEX resource_collection_link_collection_idx ON resource_collection_link (collectionID);
CREATE INDEX resource_collection_link_resource_idx ON resource_collection_link (resourceID);
CREATE INDEX resource_contributor_link_contributor_idx ON resource_contributor_link (contributorID, role);
CREATE INDEX resource_contributor_link_resource_idx ON resource_contributor_link (resourceID);
CREATE INDEX resource_annotations_link_resource_idx ON resource_annotations_link (resourceID);
CREATE INDEX resource_annotations_link_annotations_idx ON resource_annotations_link (annotationsID);
CREATE INDEX resource_reviews_link_resource_idx ON resource_reviews_link (resourceID);
CREATE INDEX resource_reviews_link_review_idx ON resource_reviews_link (reviewID);
CREATE INDEX collection_annotations_link_collection_idx ON collection_annotations_link (collectionID);
CREATE INDEX collection_annotations_link_annotations_idx ON collection_annotations_link (annotationsID);

-- The books of one kind, as whole resource rows (each book once). A book is
-- of a kind by the formats of its files; comics also by their book type.
CREATE VIEW ComicsResources AS
    SELECT resource.* FROM resource
    WHERE lower(resource.type) = 'comic'
       OR EXISTS (SELECT 1 FROM resourceFormat f WHERE f.resourceID = resource.id
                  AND lower(f.format) IN ('cbz', 'cbr', 'cb7', 'cbt'));

CREATE VIEW PDFResources AS
    SELECT resource.* FROM resource
    WHERE EXISTS (SELECT 1 FROM resourceFormat f WHERE f.resourceID = resource.id
                  AND lower(f.format) = 'pdf');

CREATE VIEW EBookResources AS
    SELECT resource.* FROM resource
    WHERE lower(ifnull(resource.type, '')) <> 'comic'
      AND EXISTS (SELECT 1 FROM resourceFormat f WHERE f.resourceID = resource.id
                  AND lower(f.format) IN ('epub', 'ibooks', 'mobi', 'prc', 'azw', 'azw3', 'azw4',
                                          'kf8', 'lit', 'fb2', 'htmlz', 'chm', 'djvu'));

CREATE VIEW TextResources AS
    SELECT resource.* FROM resource
    WHERE lower(ifnull(resource.type, '')) <> 'comic'
      AND EXISTS (SELECT 1 FROM resourceFormat f WHERE f.resourceID = resource.id
                  AND lower(f.format) IN ('txt', 'text', 'rtf', 'rtfd', 'odt', 'doc', 'docx',
                                          'html', 'htm', 'md'));

COMMIT;
