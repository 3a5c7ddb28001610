#!/usr/bin/env python3
# Saves password.fodt as password.odt with the password "secret", as
# LibreOffice saves a document protected by a password: its manifest
# readable, every other part encrypted. The command line's --convert-to
# takes no password, so the document is stored through LibreOffice's own
# API (the python3 of the system, which has its uno module).
#   /usr/bin/python3 make-password-odt.py
import os
import subprocess
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as scratch:
    pipe = "tivlar-password-" + str(os.getpid())
    office = subprocess.Popen(["soffice", "--headless", "--invisible",
                               "-env:UserInstallation=file://" + scratch + "/profile",
                               "--accept=pipe,name=" + pipe + ";urp;"])
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(300):
        try:
            remote = resolver.resolve("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")
            break
        except Exception:
            time.sleep(0.1)
    desktop = remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)
    document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.join(here, "password.fodt")),
                                            "_blank", 0, (prop("Hidden", True),))
    document.storeToURL(uno.systemPathToFileUrl(os.path.join(here, "password.odt")),
                        (prop("FilterName", "writer8"), prop("Password", "secret")))
    document.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge goes down with the office
    office.wait()
