#!/usr/bin/env python3
"""Makes spaces-and-line-ends.docx: a paragraph of two runs, the second's
w:t start tag longer than 512 bytes (thirty namespace declarations), its
text a coded region that becomes a space before a word, then a raw CR LF
in the text (a reader takes it as a line feed, shown as a space). Converted,
LibreOffice must show the space the region became and no line break.
    python3 make-spaces-docx.py   (in this folder)
"""
import zipfile

TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')
LONG = ' '.join('xmlns:n%d="urn:x-long-namespace-%d"' % (i, i) for i in range(30))
DOCUMENT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
            '<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:t ' + LONG + '>|_ |world\r\nagain</w:t></w:r></w:p>'
            '</w:body></w:document>')


def main():
    with zipfile.ZipFile('spaces-and-line-ends.docx', 'w', zipfile.ZIP_DEFLATED) as archive:
        archive.writestr('[Content_Types].xml', TYPES)
        archive.writestr('_rels/.rels', RELS)
        archive.writestr('word/document.xml', DOCUMENT)


if __name__ == '__main__':
    main()
