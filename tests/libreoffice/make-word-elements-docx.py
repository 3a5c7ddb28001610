#!/usr/bin/env python3
"""Makes word-elements.docx: the elements that Word writes and LibreOffice
does not, each inside a coded region, in runs as Word writes them (the
element in a run of its own, the symbol's run in the symbol's font):
    |a, a symbol (w:sym, Symbol's alpha), a|
    |Bhaga, a soft hyphen (w:softHyphen), vadgiitaa|
    |sa ca, a carriage return (w:cr, a line break), arjuna.h|
    |sa ca, an absolute tab (w:ptab), arjuna.h|
    |Ra, a VML picture of its own (w:pict, no mc:AlternateContent), ama|
Each must act as one character that takes part in no sequence: aαa,
Bhaga-vadgītā, sa ca / arjunaḥ, Ra-ama.
    python3 make-word-elements-docx.py   (in this folder)
"""
from word_package import write_docx

SYMBOL = ('<w:r><w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol"/></w:rPr>'
          '<w:sym w:font="Symbol" w:char="F061"/></w:r>')
PICTURE = ('<w:r><w:pict><v:rect id="box" style="width:12pt;height:12pt" fillcolor="#808080" stroked="f"/>'
           '</w:pict></w:r>')
PARAGRAPHS = [
    ('|a', SYMBOL, 'a|'),
    ('|Bhaga', '<w:r><w:softHyphen/></w:r>', 'vadgiitaa|'),
    ('|sa ca', '<w:r><w:cr/></w:r>', 'arjuna.h|'),
    ('|sa ca', '<w:r><w:ptab w:relativeTo="margin" w:alignment="center" w:leader="none"/></w:r>', 'arjuna.h|'),
    ('|Ra', PICTURE, 'ama|'),
]


def paragraph(before, element, after):
    return (f'<w:p><w:r><w:t xml:space="preserve">{before}</w:t></w:r>{element}'
            f'<w:r><w:t xml:space="preserve">{after}</w:t></w:r></w:p>')


DOCUMENT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
            'xmlns:v="urn:schemas-microsoft-com:vml"><w:body>'
            + ''.join(paragraph(*row) for row in PARAGRAPHS) +
            '</w:body></w:document>')


def main():
    write_docx('word-elements.docx', DOCUMENT)


if __name__ == '__main__':
    main()
