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
    <message>
        <source>選擇檔案</source>
        <translation>Select Files</translation>
    </message>
    <message>
        <source>過濾條件(&amp;F)：</source>
        <translation>&amp;Filter:</translation>
    </message>
</context>
<context>
    <name>CFilterSheet</name>
    <message>
        <source>檔案名稱</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>包含(&amp;I)：</source>
        <translation>&amp;Include:</translation>
    </message>
    <message>
        <source>不包含(&amp;E)：</source>
        <translation>&amp;Exclude:</translation>
    </message>
    <message>
        <source>屬性</source>
        <translation>Attributes</translation>
    </message>
    <message>
        <source>隱藏(&amp;H)</source>
        <translation>&amp;Hidden</translation>
    </message>
    <message>
        <source>系統檔(&amp;S)</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>唯讀(&amp;R)</source>
        <translation>&amp;Read-only</translation>
    </message>
    <message>
        <source>封存(&amp;A)</source>
        <translation>&amp;Archive</translation>
    </message>
    <message>
        <source>資料夾(&amp;D)</source>
        <translation>Fol&amp;ders</translation>
    </message>
    <message>
        <source>無(&amp;N)</source>
        <translation>&amp;None</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>使用日期過濾</source>
        <translation>Use date filter</translation>
    </message>
    <message>
        <source>自(&amp;A)：</source>
        <translation>Fro&amp;m:</translation>
    </message>
    <message>
        <source>到(&amp;B)：</source>
        <translation>To (&amp;B):</translation>
    </message>
    <message>
        <source>檔案大小</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>大於(&amp;V)：</source>
        <translation>Greater than (&amp;V):</translation>
    </message>
    <message>
        <source>小於(&amp;L)：</source>
        <translation>&amp;Less than:</translation>
    </message>
    <message>
        <source>過濾條件設定</source>
        <translation>Filter settings</translation>
    </message>
    <message>
        <source>名稱與屬性過濾</source>
        <translation>Name and attribute filter</translation>
    </message>
    <message>
        <source>日期與檔案大小過濾</source>
        <translation>Date and file size filter</translation>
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
