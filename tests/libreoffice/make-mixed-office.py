#!/usr/bin/env python3
"""Writes mixed-fonts.docx and mixed-fonts.odt: Times New Roman (Liberation
Serif in the .odt) and the diacritical font Pradix, declared with the symbol
character set, set directly on runs, through a paragraph style based on
another, through a character style, as a symbol (w:sym) and as a symbol
font's characters (U+F0xx). Accented letters stand in both fonts: with
--from-font only those of Pradix change (mixed-fonts-office.expected.txt)."""
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
PRADIX = '<w:rPr><w:rFonts w:ascii="Pradix" w:hAnsi="Pradix"/></w:rPr>'
TERM = '<w:rPr><w:rStyle w:val="Term"/></w:rPr>'


def run(text, properties=""):
    return f'<w:r>{properties}<w:t xml:space="preserve">{text}</w:t></w:r>'


def paragraph(content, style=None):
    properties = f'<w:pPr><w:pStyle w:val="{style}"/></w:pPr>' if style else ""
    return f"<w:p>{properties}{content}</w:p>"


# In the font's codes: \u00e0 is ā, \u201a (0x82) é, \u00e7 ṛ, \u00f9 ṣ, \u00f5 ṇ.
body = (
    paragraph(run("café à la Zürich, ") + run("r\u00e0ma caf\u201a", PRADIX))
    + paragraph(run("K\u00e7\u00f9\u00f5\u00e0 ") + run("naïve", '<w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/></w:rPr>'), "Sanskrit")
    + paragraph(run("\u00e0", TERM) + run(" à ") + '<w:r><w:sym w:font="Pradix" w:char="F0E0"/></w:r>' + run(" \uf0e7\uf082", PRADIX))
)
document = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {W}><w:body>{body}</w:body></w:document>'
styles = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:styles {W}>'
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>'
    '<w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
    '<w:style w:type="paragraph" w:styleId="Verse"><w:name w:val="Verse"/><w:basedOn w:val="Normal"/>'
    '<w:rPr><w:rFonts w:ascii="Pradix" w:hAnsi="Pradix"/></w:rPr></w:style>'
    '<w:style w:type="paragraph" w:styleId="Sanskrit"><w:name w:val="Sanskrit"/><w:basedOn w:val="Verse"/></w:style>'
    '<w:style w:type="character" w:styleId="Term"><w:name w:val="Term"/><w:rPr><w:rFonts w:ascii="Pradix" w:hAnsi="Pradix"/></w:rPr></w:style>'
    "</w:styles>"
)
fonts = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:fonts {W}>'
    '<w:font w:name="Times New Roman"><w:charset w:val="00"/><w:family w:val="roman"/></w:font>'
    '<w:font w:name="Pradix"><w:charset w:val="02"/><w:family w:val="auto"/></w:font></w:fonts>'
)
types = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>'
    "</Types>"
)
relationships = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
    "</Relationships>"
)
document_relationships = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/>'
    "</Relationships>"
)
with zipfile.ZipFile("mixed-fonts.docx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", types)
    z.writestr("_rels/.rels", relationships)
    z.writestr("word/_rels/document.xml.rels", document_relationships)
    z.writestr("word/document.xml", document)
    z.writestr("word/styles.xml", styles)
    z.writestr("word/fontTable.xml", fonts)

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"')
faces = ('<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="&apos;Liberation Serif&apos;" '
         'style:font-family-generic="roman"/><style:font-face style:name="Pradix" svg:font-family="Pradix" '
         'style:font-charset="x-symbol"/></office:font-face-decls>')
odt_styles = (
    f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-styles {NS}>{faces}<office:styles>'
    '<style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:default-style>'
    '<style:style style:name="Standard" style:family="paragraph" style:class="text"/>'
    '<style:style style:name="Verse" style:family="paragraph" style:parent-style-name="Standard">'
    '<style:text-properties style:font-name="Pradix"/></style:style>'
    '<style:style style:name="Sanskrit" style:family="paragraph" style:parent-style-name="Verse"/>'
    '<style:style style:name="Term" style:family="text"><style:text-properties style:font-name="Pradix"/></style:style>'
    "</office:styles></office:document-styles>"
)
content = (
    f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {NS}>{faces}<office:automatic-styles>'
    '<style:style style:name="T1" style:family="text"><style:text-properties style:font-name="Pradix"/></style:style>'
    '<style:style style:name="T2" style:family="text"><style:text-properties fo:font-family="&apos;Liberation Serif&apos;"/></style:style>'
    "</office:automatic-styles><office:body><office:text>"
    '<text:p text:style-name="Standard">café à la Zürich, <text:span text:style-name="T1">r\u00e0ma caf\u201a</text:span></text:p>'
    '<text:p text:style-name="Sanskrit">K\u00e7\u00f9\u00f5\u00e0 <text:span text:style-name="T2">naïve</text:span></text:p>'
    '<text:p text:style-name="Standard"><text:span text:style-name="Term">\u00e0</text:span> à <text:span text:style-name="T1">\uf0e0 \uf0e7\uf082</text:span></text:p>'
    "</office:text></office:body></office:document-content>"
)
manifest = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
    '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
    '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
    '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
    "</manifest:manifest>"
)
with zipfile.ZipFile("mixed-fonts.odt", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)
    for name, data in (("content.xml", content), ("styles.xml", odt_styles), ("META-INF/manifest.xml", manifest)):
        z.writestr(name, data, zipfile.ZIP_DEFLATED)
