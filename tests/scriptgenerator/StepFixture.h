/*
 * Prepares a generator state from an XML text, so that a single step can be tested without files
 * or a full run. A test calls load first, then works on the state and can read the log held in
 * memory. The state's nodes point into the fixture's document.
 */
#pragma once

#include "ScriptGenTypes.h"
#include "TextStream.h"

#include <gtest/gtest.h>

#include <memory>

namespace qorx::scriptgen::test {

// A generator state over an XML document held in memory, for testing single steps.
class StepFixture : public ::testing::Test
{
protected:
    void load(const QString& xml)
    {
        // White space that is an element's sole content is kept, where pugixml's default would
        // drop it.
        const pugi::xml_parse_result parsed =
            m_doc.load_string(xml.toUtf8().constData(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        ASSERT_TRUE(parsed) << parsed.description();
        state.clearFieldIndex();
        state.ObjRootNode = m_doc.document_element();
        state.ObjInfoNode = state.ObjRootNode.child("INFO");
        state.StrTableCode = QString::fromUtf8(state.ObjRootNode.name()).toLower();
        state.StrTargetTables =
            QString::fromUtf8(state.ObjRootNode.attribute("TARGETTABLES").value()).trimmed();
        state.StrXMLFileName = QStringLiteral("x") + state.StrTableCode + QStringLiteral("0.xml");
        state.ArrIndexInfo.assign(1, IndexInfo{});
        state.LngIndentLevel = 1;
        state.log = m_log.get();
    }
    QString log() const { return m_log->text(); }

    GeneratorState state;

private:
    pugi::xml_document m_doc;
    std::unique_ptr<TextStream> m_log = TextStream::memory();
};

} // namespace qorx::scriptgen::test
