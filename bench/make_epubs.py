#!/usr/bin/env python3
"""Writes generated EPUB books for the import benchmark and its kill test.

Usage: make_epubs.py FOLDER COUNT COVER.jpg

Book n (from 1): EPUB 2 for odd n, EPUB 3 for even n; 1 to 3 authors; every
third book in a series with its number; the given JPEG as its cover. Titles
are distinct and none holds another (the duplicate check compares titles).
"""
import os
import sys
import zipfile

WORDS = ["Silent", "River", "Copper", "Garden", "Northern", "Lantern", "Hollow", "Amber",
         "Distant", "Harbour", "Winter", "Orchard", "Broken", "Compass", "Velvet", "Thunder"]
NAMES = ["Ada Byrne", "Tomas Vell", "Mira Okafor", "Jon Halden", "Ines Corda", "Rafe Lind",
         "Oona Marsh", "Pavel Stroud", "Lena Quist"]

CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
"""

TEXT = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>{title}</title></head>
<body><h1>{title}</h1><p>{body}</p></body></html>
"""


def book_facts(n):
    title = "%s %s %04d" % (WORDS[n % len(WORDS)], WORDS[(n * 7 + 3) % len(WORDS)], n)
    authors = [NAMES[(n + k * 4) % len(NAMES)] for k in range(1 + n % 3)]
    series = ("The %s Cycle" % WORDS[(n // 3) % len(WORDS)], n % 7 + 1) if n % 3 == 0 else None
    return title, authors, series


def opf(n, title, authors, series, epub3):
    creators = "".join('<dc:creator id="a%d">%s</dc:creator>' % (i, a) for i, a in enumerate(authors))
    identifier = '<dc:identifier id="uid">urn:uuid:00000000-0000-4000-8000-%012d</dc:identifier>' % n
    common = ('<dc:title>%s</dc:title>%s<dc:language>en</dc:language>%s'
              '<dc:publisher>Bench Press</dc:publisher><dc:date>%04d-05-17</dc:date>'
              % (title, creators, identifier, 1950 + n % 70))
    if epub3:
        extra = '<meta property="dcterms:modified">2020-01-01T00:00:00Z</meta>'
        if series:
            extra += ('<meta property="belongs-to-collection" id="c1">%s</meta>'
                      '<meta refines="#c1" property="collection-type">series</meta>'
                      '<meta refines="#c1" property="group-position">%d</meta>' % series)
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">'
                '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">%s%s</metadata>'
                '<manifest><item id="text" href="text.xhtml" media-type="application/xhtml+xml"/>'
                '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>'
                '<item id="cover-image" href="cover.jpg" media-type="image/jpeg" properties="cover-image"/>'
                '</manifest><spine><itemref idref="text"/></spine></package>\n' % (common, extra))
    extra = '<meta name="cover" content="cover-image"/>'
    if series:
        extra += '<meta name="calibre:series" content="%s"/><meta name="calibre:series_index" content="%d"/>' % series
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="uid">'
            '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">'
            '%s%s</metadata>'
            '<manifest><item id="text" href="text.xhtml" media-type="application/xhtml+xml"/>'
            '<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>'
            '<item id="cover-image" href="cover.jpg" media-type="image/jpeg"/>'
            '</manifest><spine toc="ncx"><itemref idref="text"/></spine></package>\n' % (common, extra))


def write_book(path, n, cover):
    title, authors, series = book_facts(n)
    epub3 = n % 2 == 0
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml", CONTAINER, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/content.opf", opf(n, title, authors, series, epub3), compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/text.xhtml", TEXT.format(title=title, body=("Words of book %d. " % n) * 40),
                   compress_type=zipfile.ZIP_DEFLATED)
        if epub3:
            z.writestr("OEBPS/nav.xhtml",
                       '<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml" '
                       'xmlns:epub="http://www.idpf.org/2007/ops"><head><title>Contents</title></head><body>'
                       '<nav epub:type="toc"><ol><li><a href="text.xhtml">%s</a></li></ol></nav></body></html>'
                       % title, compress_type=zipfile.ZIP_DEFLATED)
        else:
            z.writestr("OEBPS/toc.ncx",
                       '<?xml version="1.0" encoding="UTF-8"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" '
                       'version="2005-1"><head/><docTitle><text>%s</text></docTitle><navMap><navPoint id="p1" '
                       'playOrder="1"><navLabel><text>%s</text></navLabel><content src="text.xhtml"/></navPoint>'
                       '</navMap></ncx>' % (title, title), compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("OEBPS/cover.jpg", cover, compress_type=zipfile.ZIP_STORED)


def main():
    folder, count, cover_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(cover_path, "rb") as f:
        cover = f.read()
    os.makedirs(folder, exist_ok=True)
    for n in range(1, count + 1):
        # Spread over a few folders, as a real collection is.
        sub = os.path.join(folder, "shelf-%d" % (n % 4))
        os.makedirs(sub, exist_ok=True)
        write_book(os.path.join(sub, "book-%04d.epub" % n), n, cover)


if __name__ == "__main__":
    main()
