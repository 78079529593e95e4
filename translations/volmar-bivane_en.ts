<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>CBivaneApp</name>
    <message>
        <source>Volmar Bivane</source>
        <translation>Volmar Bivane</translation>
    </message>
    <message>
        <source>通訊端初始化失敗</source>
        <translation>Socket initialization failed</translation>
    </message>
</context>
<context>
    <name>CFileView</name>
    <message>
        <source>名稱</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>類型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>修改日期</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>[上層目錄]</source>
        <translation>[Parent folder]</translation>
    </message>
    <message>
        <source>[子目錄]</source>
        <translation>[Folder]</translation>
    </message>
    <message>
        <source>資料夾</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Volmar Bivane</source>
        <translation>Volmar Bivane</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Ready</translation>
    </message>
</context>
<context>
    <name>ShellHelpers</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>選擇資料夾：</source>
        <translation>Select folder:</translation>
    </message>
</context>
</TS>
