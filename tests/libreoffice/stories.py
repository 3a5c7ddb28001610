#!/usr/bin/env python3
"""Prints what a reader sees in each story of a document that LibreOffice
has read and saved again as flat OpenDocument (.fodt): the headers and
footers, the body, then every note, comment and text box, each under its
name as the program's warnings give it (body, header, footer, footnote N,
endnote N, comment N, text box N, numbered in document order from 1).

A story's paragraphs come one a line (table cells and list items included);
a tab is a tab, a line break a line end, text:s its spaces. Where a story
is anchored inside another, the outer one shows the anchor in its place:
a note as its citation in brackets ([1]), a comment as [comment N], a text
box as [text box N], a shape or picture without text as [drawing]. The
text LibreOffice generates (a list's numbers, a drawing's title) and the
attributes are left out, as a reader of the text does not type them.
    python3 stories.py DOCUMENT.fodt
    python3 stories.py --copies DOCUMENT.docx   (exit status 1 where a
        text box's two copies in a Word document read otherwise)
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

OFFICE = 'urn:oasis:names:tc:opendocument:xmlns:office:1.0'
STYLE = 'urn:oasis:names:tc:opendocument:xmlns:style:1.0'
TEXT = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'
DRAW = 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0'
SVG = 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0'
DC = 'http://purl.org/dc/elements/1.1/'
LOEXT = 'urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0'


def tag(namespace, name):
    return '{%s}%s' % (namespace, name)


PARAGRAPHS = {tag(TEXT, 'p'), tag(TEXT, 'h')}
# Elements whose content is no text a reader sees where it stands.
HIDDEN = {tag(TEXT, 'number'), tag(SVG, 'title'), tag(SVG, 'desc'), tag(DC, 'creator'), tag(DC, 'date'),
          tag(TEXT, 'tracked-changes'), tag(TEXT, 'sequence-decls'), tag(OFFICE, 'forms'),
          tag(TEXT, 'variable-decls'), tag(TEXT, 'user-field-decls'), tag(LOEXT, 'sender-initials'),
          tag(OFFICE, 'annotation-end'), tag(TEXT, 'soft-page-break'), tag(TEXT, 'bookmark'),
          tag(TEXT, 'bookmark-start'), tag(TEXT, 'bookmark-end')}
SHAPES = {tag(DRAW, name) for name in ('frame', 'custom-shape', 'rect', 'ellipse', 'line', 'polygon',
                                       'polyline', 'path', 'g', 'control')}
HEADERS = [(tag(STYLE, name), name.split('-')[0])
           for name in ('header', 'header-left', 'header-first', 'footer', 'footer-left', 'footer-first')]


class Stories:
    """The stories in the order they are met, each a name and its
    paragraphs; the counters that number them by kind."""

    def __init__(self):
        self.stories = []
        self.counts = {}

    def name(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return '%s %d' % (kind, self.counts[kind])

    def add(self, name, container):
        """A story whose paragraphs are the paragraphs in container, in
        document order; the stories anchored in them follow it."""
        story = (name, [])
        self.stories.append(story)
        self.paragraphs(container, story[1])

    def paragraphs(self, element, out):
        for child in element:
            if child.tag in PARAGRAPHS:
                pieces = []
                self.inline(child, pieces)
                out.append(''.join(pieces))
            elif child.tag not in HIDDEN and child.tag not in SHAPES:
                self.paragraphs(child, out)

    def inline(self, element, pieces):
        """The text of a paragraph, its inner stories made stories of their
        own, each leaving its anchor."""
        if element.text:
            pieces.append(element.text)
        for child in element:
            self.element(child, pieces)
            if child.tail:
                pieces.append(child.tail)

    def element(self, child, pieces):
        if child.tag == tag(TEXT, 'tab'):
            pieces.append('\t')
        elif child.tag == tag(TEXT, 'line-break'):
            pieces.append('\n')
        elif child.tag == tag(TEXT, 's'):
            pieces.append(' ' * int(child.get(tag(TEXT, 'c'), '1')))
        elif child.tag == tag(TEXT, 'note'):
            kind = child.get(tag(TEXT, 'note-class'), 'footnote')
            citation = child.find(tag(TEXT, 'note-citation'))
            pieces.append('[%s]' % ''.join(citation.itertext()) if citation is not None else '[]')
            self.add(self.name(kind), child.find(tag(TEXT, 'note-body')))
        elif child.tag == tag(OFFICE, 'annotation'):
            name = self.name('comment')
            pieces.append('[%s]' % name)
            self.add(name, child)
        elif child.tag in SHAPES:
            self.shape(child, pieces)
        elif child.tag not in HIDDEN:
            self.inline(child, pieces)

    def shape(self, child, pieces):
        """A frame or shape: a text box if it is one or holds text (a shape
        LibreOffice makes of a picture holds an empty paragraph), a drawing
        otherwise."""
        if child.find('.//' + tag(DRAW, 'text-box')) is not None or \
                any(''.join(e.itertext()).strip() for e in child.iter() if e.tag in PARAGRAPHS):
            name = self.name('text box')
            pieces.append('[%s]' % name)
            self.add(name, child)
        else:
            pieces.append('[drawing]')


WORD = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
COMPATIBILITY = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
# What a reader sees of a copy's runs, enough to tell two copies apart.
WORD_TEXT = {tag(WORD, 't'): None, tag(WORD, 'tab'): '\t', tag(WORD, 'br'): '\n', tag(WORD, 'cr'): '\n',
             tag(WORD, 'p'): '\n'}


def word_text(element):
    return ''.join(e.text or '' if WORD_TEXT[e.tag] is None else WORD_TEXT[e.tag]
                   for e in element.iter() if e.tag in WORD_TEXT)


def copies_differ(docx):
    """Whether a text box of a .docx reads otherwise in its mc:Fallback
    copy (the one older readers show) than in its mc:Choice copy; says
    where."""
    differ = False
    with zipfile.ZipFile(docx) as archive:
        for part in archive.namelist():
            if not (part.startswith('word/') and part.endswith('.xml')):
                continue
            root = ET.fromstring(archive.read(part))
            for alternatives in root.iter(tag(COMPATIBILITY, 'AlternateContent')):
                choice = alternatives.find(tag(COMPATIBILITY, 'Choice'))
                fallback = alternatives.find(tag(COMPATIBILITY, 'Fallback'))
                if choice is not None and fallback is not None and word_text(choice) != word_text(fallback):
                    sys.stderr.write('%s: mc:Choice reads %r, mc:Fallback %r\n'
                                     % (part, word_text(choice), word_text(fallback)))
                    differ = True
    return differ


def main():
    if sys.argv[1] == '--copies':
        sys.exit(1 if copies_differ(sys.argv[2]) else 0)
    root = ET.parse(sys.argv[1]).getroot()
    stories = Stories()
    for page in root.iter(tag(STYLE, 'master-page')):
        for element, kind in HEADERS:
            for part in page.findall(element):
                stories.add(kind, part)
    stories.add('body', root.find(tag(OFFICE, 'body')).find(tag(OFFICE, 'text')))
    out = sys.stdout
    for name, paragraphs in stories.stories:
        out.write('[%s]\n' % name)
        for paragraph in paragraphs:
            out.write(paragraph + '\n')


if __name__ == '__main__':
    main()
