#!/usr/bin/env python3
"""Makes document-split.docx from document.docx: every coded region of the
body is cut in two the way Word splits what was typed, in the middle of a
sequence (between a mark and its letter, or between the two vowels of a
long vowel), with a proofing mark and a bookmark between the halves; every
second region's second half is bold. Every other member is copied as it
is. The text reads as before; only the runs differ.
    python3 make-split-docx.py   (in this folder)
"""
import re
import zipfile

RUN = re.compile(r'<w:r><w:rPr>(.*?)</w:rPr><w:t>([^<]*)</w:t></w:r>')
MARKS = '.;:_"*'
VOWELS = 'aeiouAEIOU'


def cut_point(region):
    """Where to cut the text between the bars: inside a sequence."""
    for i, c in enumerate(region[:-1]):
        if c in MARKS:
            return i + 1
        if c in VOWELS and region[i + 1].lower() == c.lower():
            return i + 1
    return len(region) // 2


def split_run(match, counter):
    """One run made several: cut inside each of its regions, the pieces
    after every second cut bold."""
    props, text = match.group(1), match.group(2)
    cuts = [region.start(1) + cut_point(region.group(1))
            for region in re.finditer(r'\|([^|]{2,})\|', text)]
    if not cuts:
        return match.group(0)
    bounds = [0] + cuts + [len(text)]
    out = [f'<w:r><w:rPr>{props}</w:rPr><w:t xml:space="preserve">{text[:cuts[0]]}</w:t></w:r>']
    for j in range(1, len(bounds) - 1):
        counter[0] += 1
        n = counter[0]
        bold = '<w:b/>' if n % 2 == 0 else ''
        out.append('<w:proofErr w:type="spellStart"/>'
                   f'<w:bookmarkStart w:id="{n}" w:name="split{n}"/><w:bookmarkEnd w:id="{n}"/>'
                   f'<w:r><w:rPr>{props}{bold}</w:rPr>'
                   f'<w:t xml:space="preserve">{text[bounds[j]:bounds[j + 1]]}</w:t></w:r>')
    return ''.join(out)


def main():
    counter = [100]
    with zipfile.ZipFile('document.docx') as source, \
            zipfile.ZipFile('document-split.docx', 'w', zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename == 'word/document.xml':
                data = RUN.sub(lambda m: split_run(m, counter), data.decode('utf-8')).encode('utf-8')
            target.writestr(info, data)


if __name__ == '__main__':
    main()
